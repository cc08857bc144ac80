// nimbrel-assets: writes every shipped asset of the game into one folder.
//
// Output layout (the engine and the game load exactly these paths):
//   atlases/<ImageAsset>.png, atlases/<Descriptor>.xml    the eight texture atlases
//   atlases/contact/<ImageAsset>.png                      labelled contact sheets
//   BillBoards/billboad_posterN.png                       posters 1..18
//   hit/Hit1.png .. Hit3.png                              impact pictures
//   particles/ParticleTexture.png, ParticleXML.pex, HighScoreParticleXML.pex, ExcessParticle.pex
//   sounds/<CatalogueName>.wav                            the 39 catalogue sounds
//   fonts/MyFontName.ttf, ScoreFamily.ttf, MyFontVerdana.ttf
//   ui/loading/..., ui/McWaitAnim_NNNN.png, ui/dialogs/... loading screen (with jingle.wav), spinner, dialogs
//   Data.xml, Info.xml, Bodies.xml                        copied from content/
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace nimbrel::assets {

struct GeneratorOptions {
    std::filesystem::path outDir;
    std::filesystem::path contentDir;  // holds Data.xml, Info.xml, Bodies.xml
    int jobs = 2;                      // worker threads
};

struct GeneratorReport {
    std::uintmax_t bytes = 0;  // total size of everything written
    int files = 0;
};

// Runs the whole generation; throws std::runtime_error with the first failure.
GeneratorReport generateAll(const GeneratorOptions& options);

// The font files of the installed Debian font packages the game ships.
struct FontChoice {
    const char* family;  // the family name the game asks for
    const char* source;  // the installed file copied under <family>.ttf
};
const FontChoice* fontChoices(int& count);

}  // namespace nimbrel::assets
