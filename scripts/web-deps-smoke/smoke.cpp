// Links every library of the web prefix and makes each do one real piece of work under node.
// Built and run by `scripts/build-web-deps --check`: prints "OK <library>" or "FAIL <library> ..."
// for each, and exits non-zero if any failed.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <chipmunk/chipmunk.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

static int failures = 0;

// Records a failure and carries on, so one broken library doesn't hide the results of those after
// it. main turns the count into the exit code.
static void check(bool ok, const char* what, const std::string& detail = {}) {
    if (ok) {
        std::printf("OK %s\n", what);
    } else {
        std::printf("FAIL %s %s\n", what, detail.c_str());
        ++failures;
    }
}

static std::string hex(const unsigned char* p, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

// A PNG written by SDL_image through libpng and zlib, then read back.
static bool png_round_trip() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 20, 30, 255));
    // Pixel index 2 * 4 + 1 is row 2, column 1. Its colour differs from the fill and is half
    // transparent, so the final comparison notices a lost alpha channel or a shifted pixel.
    static_cast<Uint32*>(s->pixels)[2 * 4 + 1] = SDL_MapRGBA(s->format, 200, 100, 50, 128);
    std::vector<unsigned char> buf(8192);
    SDL_RWops* w = SDL_RWFromMem(buf.data(), static_cast<int>(buf.size()));
    bool ok = IMG_SavePNG_RW(s, w, 0) == 0;
    // The memory stream starts at 0, so its position after saving is the length of the PNG. It has
    // to be read before the stream is closed.
    const Sint64 size = SDL_RWtell(w);
    SDL_RWclose(w);
    SDL_FreeSurface(s);
    if (!ok || size <= 0) return false;
    SDL_RWops* r = SDL_RWFromConstMem(buf.data(), static_cast<int>(size));
    // IMG_isPNG puts the stream back where it was, so the load below still starts at the
    // signature.
    ok = IMG_isPNG(r) != 0;
    SDL_Surface* loaded = IMG_LoadPNG_RW(r);
    SDL_RWclose(r);
    if (!ok || !loaded) return false;
    // The loader chooses its own pixel format; converting to RGBA32 makes the 32-bit pixel access
    // below valid.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return false;
    Uint8 c[4];
    SDL_GetRGBA(static_cast<Uint32*>(rgba->pixels)[2 * 4 + 1], rgba->format, &c[0], &c[1], &c[2], &c[3]);
    ok = rgba->w == 4 && rgba->h == 4 && c[0] == 200 && c[1] == 100 && c[2] == 50 && c[3] == 128;
    SDL_FreeSurface(rgba);
    return ok;
}

// A tenth of a second of a tone encoded with libvorbisenc, decoded with libvorbisfile.
struct Memory {
    std::vector<unsigned char> data;
    size_t at = 0;
};

// Follows the fread contract that vorbisfile expects: it returns the number of items read, and 0
// at the end of the data.
static size_t mem_read(void* p, size_t size, size_t n, void* src) {
    auto* m = static_cast<Memory*>(src);
    // `at` never passes the end, because it grows by at most what is left, so the subtraction
    // cannot wrap.
    const size_t count = std::min(size * n, m->data.size() - m->at);
    std::memcpy(p, m->data.data() + m->at, count);
    m->at += count;
    return size ? count / size : 0;
}

// Returns the number of samples decoded, or a negative value for the stage that failed: -1 encoder
// setup, -2 opening the stream, -3 a channel count other than one.
static long vorbis_round_trip(long samples) {
    Memory mem;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, 44100, 0.3f) != 0) return -1;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    ogg_packet head, comm, code, op;
    ogg_page og;
    auto page = [&] {
        mem.data.insert(mem.data.end(), og.header, og.header + og.header_len);
        mem.data.insert(mem.data.end(), og.body, og.body + og.body_len);
    };
    vorbis_analysis_headerout(&vd, &vc, &head, &comm, &code);
    ogg_stream_packetin(&os, &head);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    // Flushing forces the three header packets out now, because Vorbis audio must begin on a fresh
    // page.
    while (ogg_stream_flush(&os, &og))
        page();
    float** in = vorbis_analysis_buffer(&vd, static_cast<int>(samples));
    for (long i = 0; i < samples; ++i)
        in[0][i] = 0.5f * std::sin(2.0f * 3.14159265f * 440.0f * i / 44100.0f);
    vorbis_analysis_wrote(&vd, static_cast<int>(samples));
    // Writing zero samples marks the end of the input. The encoder then releases its last blocks
    // and records the exact length, which lets the decoder trim the padding and return precisely
    // 4410 samples.
    vorbis_analysis_wrote(&vd, 0);
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        // No packet is taken here, since the bitrate manager hands the packets out in the loop
        // below.
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        while (vorbis_bitrate_flushpacket(&vd, &op)) {
            ogg_stream_packetin(&os, &op);
            while (ogg_stream_pageout(&os, &og))
                page();
        }
    }
    // Writes out whatever pageout was still holding back for a fuller page.
    while (ogg_stream_flush(&os, &og))
        page();
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);

    OggVorbis_File vf;
    // Without a seek callback the data is read as a plain forward stream; without a close callback
    // `mem` stays with this function.
    ov_callbacks cb = {mem_read, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&mem, &vf, nullptr, 0, cb) != 0) return -2;
    long decoded = 0;
    char pcm[4096];
    int section = 0;
    // ov_read is asked for little-endian signed 16-bit samples and returns bytes, hence got / 2
    // for mono. Zero ends the loop, and so does a negative error code, which then shows up as a
    // low count.
    for (long got; (got = ov_read(&vf, pcm, sizeof pcm, 0, 2, 1, &section)) > 0;)
        decoded += got / 2;
    const bool mono = ov_info(&vf, -1)->channels == 1;
    ov_clear(&vf);
    return mono ? decoded : -3;
}

int main() {
    check(SDL_Init(SDL_INIT_TIMER | SDL_INIT_EVENTS) == 0, "SDL2", SDL_GetError());

    check((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0 && png_round_trip(), "SDL2_image+libpng+zlib",
          IMG_GetError());

    bool ttf = TTF_Init() == 0;
    // The font is opened only if TTF_Init succeeded; a failure of either leads to the else branch.
    if (TTF_Font* font = ttf ? TTF_OpenFont("/font.ttf", 24) : nullptr) {
        int w = 0, h = 0;
        SDL_Surface* text = TTF_RenderUTF8_Blended(font, "Nimbrel", SDL_Color{255, 255, 255, 255});
        // The rendered width must match the separately measured one. `text` is tested before it is
        // dereferenced, and SDL_FreeSurface accepts null.
        ttf = TTF_SizeUTF8(font, "Nimbrel", &w, &h) == 0 && w > 20 && h > 10 && text && text->w == w;
        SDL_FreeSurface(text);
        TTF_CloseFont(font);
    } else {
        ttf = false;
    }
    check(ttf, "SDL2_ttf+freetype", TTF_GetError());

    // Asks only whether the Ogg decoder is available; no audio device is opened.
    check((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) != 0, "SDL2_mixer (Ogg Vorbis)", Mix_GetError());
    const long decoded = vorbis_round_trip(4410);
    check(decoded == 4410, "libogg+libvorbis", "decoded " + std::to_string(decoded) + " of 4410 samples");

    cpSpace* space = cpSpaceNew();
    cpSpaceSetGravity(space, cpv(0, -100));
    cpBody* body = cpSpaceAddBody(space, cpBodyNew(1, cpMomentForCircle(1, 0, 5, cpvzero)));
    cpBodySetPosition(body, cpv(0, 10));
    for (int i = 0; i < 10; ++i)
        cpSpaceStep(space, 1.0 / 60);
    const cpFloat y = cpBodyGetPosition(body).y;
    // Free fall for 10/60 s under gravity 100 covers about 100 / 2 * (1/6)² = 1.39, so y should be
    // near 8.6. The range leaves room for the error of stepwise integration.
    check(y < 9.9 && y > 8.0, "chipmunk", "y=" + std::to_string(y));
    // Freeing a space does not free the bodies in it, so the body is released separately.
    cpSpaceFree(space);
    cpBodyFree(body);

    pugi::xml_document doc;
    // The two bodies test both ways of access: child() must find the first one, and the XPath
    // filter must keep 3.5 and drop 1.
    const bool parsed = doc.load_string("<level name='a'><body x='3.5'/><body x='1'/></level>");
    check(parsed && doc.child("level").child("body").attribute("x").as_double() == 3.5 &&
              doc.select_nodes("//body[@x > 2]").size() == 1,
          "pugixml");

    // FIPS-197 / SP 800-38A CBC-AES256 first block, SHA-256("abc"), and the random source.
    const unsigned char key[32] = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
                                   0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
                                   0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};
    const unsigned char iv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const unsigned char plain[16] = {0x6b, 0xc1, 0xbe, 0xe2, 0x2e, 0x40, 0x9f, 0x96,
                                     0xe9, 0x3d, 0x7e, 0x11, 0x73, 0x93, 0x17, 0x2a};
    unsigned char out[32];
    int n = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // With padding off, one full block in gives one full block out, so no final call is needed to
    // get the ciphertext.
    bool aes = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv) == 1 &&
               EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 && EVP_EncryptUpdate(ctx, out, &n, plain, 16) == 1 &&
               n == 16;
    EVP_CIPHER_CTX_free(ctx);
    check(aes && hex(out, 16) == "f58c4c04d6e5f1ba779eabfb5f7bfbd6", "libcrypto AES-256-CBC", hex(out, 16));
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdlen = 0;
    const bool sha = EVP_Digest("abc", 3, md, &mdlen, EVP_sha256(), nullptr) == 1;
    check(sha && hex(md, mdlen) == "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
          "libcrypto SHA-256", hex(md, mdlen));
    unsigned char r1[32] = {}, r2[32] = {};
    // Two equal draws of 32 random bytes are practically impossible, so equality means the source
    // returns constant output.
    check(RAND_bytes(r1, 32) == 1 && RAND_bytes(r2, 32) == 1 && std::memcmp(r1, r2, 32) != 0,
          "libcrypto RAND_bytes");

    sqlite3* db = nullptr;
    bool sql = sqlite3_open(":memory:", &db) == SQLITE_OK &&
               sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES (20), (22);", nullptr, nullptr,
                            nullptr) == SQLITE_OK;
    sqlite3_stmt* st = nullptr;
    // Each step runs only if the earlier ones succeeded. The sum must be 20 + 22 = 42, and the
    // library's version must equal the header's, which catches a header paired with a different
    // library.
    sql = sql &&
          sqlite3_prepare_v2(db, "SELECT sum(x), sqlite_version() FROM t", -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 42 &&
          std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), SQLITE_VERSION) == 0;
    // Finalizing must precede sqlite3_close, which refuses to close a connection with a live
    // statement. A null statement is accepted.
    sqlite3_finalize(st);
    check(sql, "sqlite3", db ? sqlite3_errmsg(db) : "");
    sqlite3_close(db);

    // Shut down in the reverse of the order of initialisation, with SDL itself last because the
    // others build on it.
    Mix_Quit();
    TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    return failures == 0 ? 0 : 1;
}
