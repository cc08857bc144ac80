// The codebook of gameplay records: what a broken codebook is refused for, and the three
// renderings a study team reads (Markdown), loads (CSV) and parses (JSON).

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "server/Codebook.h"

namespace {

using namespace nimbrel::server;

// A small codebook with one event; `replace` swaps a piece of it for a broken one.
std::string sample(
    const std::string& event = R"({"id": 5, "constant": "EVENT_X", "name": "x", "sent": "s", "data": ["K"]})",
    const std::string& data = R"([{"key": "K", "type": "text", "meaning": "m"}])") {
    // One description serves for the record, the actor position and the columns. Its meaning holds
    // a comma, quotes and a pipe, the characters that CSV and Markdown have to treat specially.
    const std::string field =
        R"([{"key": "F", "type": "text", "meaning": "m, with \"quotes\" | and a pipe"}])";
    return R"({"title": "T", "about": "A", "events": [)" + event + R"(], "record": )" + field +
           R"(, "actor_position": )" + field + R"(, "data": )" + data + R"(, "columns": )" + field + "}";
}

TEST(Codebook, ABrokenCodebookIsRefusedWithWhatIsWrong) {
    // `named` is a piece of text the error message must contain, so a codebook refused for some
    // other reason does not pass.
    struct Case {
        const char* what;
        std::string text;
        const char* named;
    };
    const Case cases[] = {
        {"not JSON", "{", "not a JSON object"},
        {"an event without a name", sample(R"({"id": 5, "constant": "EVENT_X", "sent": "s"})"), "\"name\""},
        {"a text id", sample(R"({"id": "5", "constant": "EVENT_X", "name": "x", "sent": "s"})"), "\"id\""},
        {"an id twice",
         sample(
             R"({"id": 5, "constant": "A", "name": "a", "sent": "s"}, {"id": 5, "constant": "B", "name": "b", "sent": "s"})"),
         "id 5 twice"},
        {"a data key nobody describes",
         sample(R"({"id": 5, "constant": "EVENT_X", "name": "x", "sent": "s", "data": ["Q"]})"),
         "data key Q"},
        {"a field without a meaning",
         sample(R"({"id": 5, "constant": "EVENT_X", "name": "x", "sent": "s"})",
                R"([{"key": "K", "type": "text"}])"),
         "\"meaning\""},
    };
    // The unchanged sample has to be accepted first; otherwise the refusals below could come from
    // the sample itself and not from the piece that was swapped.
    EXPECT_NO_THROW(parseCodebook(sample()));
    for (const Case& c : cases) {
        // Written out instead of EXPECT_THROW because the message is checked too. An exception
        // that is not a std::runtime_error is not caught here: it fails the test and ends the
        // loop.
        try {
            parseCodebook(c.text);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST(Codebook, TheBuiltInOneNamesEveryEventOnceWithWhenItIsSent) {
    const Codebook& book = builtInCodebook();
    ASSERT_EQ(book.events.size(), 36u);
    std::set<std::string> names;
    for (std::size_t i = 0; i < book.events.size(); ++i) {
        const auto& e = book.events[i];
        // The id follows from the position: the entry at index 12 must have id 13.
        EXPECT_EQ(e.id, static_cast<int>(i) + 1) << "ids run from 1 without a gap";
        // insert reports false in `second` when the name is already in the set.
        EXPECT_TRUE(names.insert(e.name).second) << e.name << " twice";
        EXPECT_FALSE(e.sent.empty()) << e.name;
    }
    ASSERT_NE(book.event(13), nullptr);
    EXPECT_EQ(book.event(13)->name, "flap");
    // One past the last id: an unknown event gives a null pointer, which callers must check for.
    EXPECT_EQ(book.event(37), nullptr);
}

TEST(Codebook, RenderingsKeepEveryTextIntact) {
    const Codebook book = parseCodebook(sample());
    // CSV: every field quoted, quotes doubled, one row per event and per field.
    const std::string csv = renderCodebook(book, CodebookFormat::Csv);
    // The header line is the exception to the quoting: its names stand bare.
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
              "section,id,name,constant,type,unit,present,meaning,data_keys");
    // An event fills only some of the columns; those for type, unit and present stay as empty
    // quoted fields so that the rest keep their places.
    EXPECT_NE(csv.find(R"("event","5","x","EVENT_X","","","","s","K")"), std::string::npos) << csv;
    EXPECT_NE(csv.find(R"("m, with ""quotes"" | and a pipe")"), std::string::npos) << csv;
    std::size_t rows = 0;
    for (auto at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2))
        ++rows;
    // The header, the one event, and one field each from record, actor_position, data and columns
    // make six rows. The count holds only if the last row ends in a line break too.
    EXPECT_EQ(rows, 1u + 1u + 4u);
    // Markdown: a pipe inside a cell does not end it.
    const std::string md = renderCodebook(book, CodebookFormat::Markdown);
    EXPECT_NE(md.find("| 5 | x | EVENT_X | s | K |"), std::string::npos) << md;
    EXPECT_NE(md.find(R"(\| and a pipe)"), std::string::npos) << md;
    // JSON: reads back as the same codebook.
    const Codebook again = parseCodebook(renderCodebook(book, CodebookFormat::Json));
    ASSERT_EQ(again.events.size(), 1u);
    EXPECT_EQ(again.events[0].data, book.events[0].data);
    EXPECT_EQ(again.record[0].meaning, book.record[0].meaning);
    // Comparing the CSV of both codebooks covers the texts that the two checks above do not look
    // at.
    EXPECT_EQ(renderCodebook(again, CodebookFormat::Csv), csv);
}

}  // namespace
