/*
 * Checks the registry store in memory and the one kept in a text file, both through the same
 * Registry calls. The first tests fix the rules for keys, values, refused names and injected
 * failures on a MemoryRegistry. The file tests then open a FileRegistry in a scratch folder,
 * change it and look at what a second open or the raw bytes show. Reads and writes answer with a
 * Result, so a missing key or value (success with nothing in it) stays distinct from a failure
 * with a system error code.
 */
#include "platform_os/registry.hpp"

#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

namespace platform_os::registry {
namespace {

// Six levels deep, so writing one value here also has to make the five keys above it.
constexpr std::string_view kVerb = "Software\\Classes\\SystemFileAssociations\\.md\\shell\\Dorvex.SaveAsPdf";

// Unwraps the result without a check, so it suits paths whose listing is expected to succeed.
std::vector<std::string> names(Registry& r, std::string_view path) { return r.sub_keys(path).value(); }

// A fresh folder under the test's temporary folder.
std::filesystem::path scratch(const std::string& name) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("platform-os-" + name + "-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left; an old registry file
    // would otherwise be opened as the store's starting state.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

void write_file(const std::filesystem::path& p, std::string_view bytes) {
    // Binary mode keeps line ends and odd bytes as given, which the damaged-file cases rely on.
    // The stream closes with the statement, so the file is complete when the function returns.
    std::ofstream(p, std::ios::binary) << bytes;
}

TEST(Registry, KeysAreMadeOnTheWayAndEnumeratedByNameWithoutCase) {
    MemoryRegistry r;
    EXPECT_FALSE(r.key_exists("Software").value());
    ASSERT_TRUE(r.set_string(kVerb, "", "Save as PDF with Dorvex").is_ok());
    // The value of create_key tells whether the key is new: true here, false for the other
    // spelling on the next call, which also leaves .TXT spelt as it was.
    ASSERT_TRUE(r.create_key("Software\\Classes\\SystemFileAssociations\\.TXT").value());
    EXPECT_FALSE(r.create_key("software\\classes\\systemfileassociations\\.txt").value());
    ASSERT_TRUE(r.create_key("Software\\Classes\\SystemFileAssociations\\.csv").is_ok());
    EXPECT_TRUE(r.key_exists("SOFTWARE\\classes").value());
    // Plain byte order would put .TXT first, since a capital T sorts below a small c; ignoring
    // case gives csv, md, txt.
    EXPECT_EQ(names(r, "Software\\Classes\\SystemFileAssociations"),
              (std::vector<std::string>{".csv", ".md", ".TXT"}));
    // The empty path stands for the root of the store.
    EXPECT_EQ(names(r, ""), std::vector<std::string>{"Software"});
    const auto v = r.value("software\\CLASSES\\SystemFileAssociations\\.MD\\Shell\\dorvex.saveaspdf", "");
    // Two layers to check: the Result for failure, then the optional inside it for a value that
    // isn't there.
    ASSERT_TRUE(v.is_ok() && v->has_value());
    EXPECT_EQ((*v)->text, "Save as PDF with Dorvex");
    // Names beyond ASCII compare without case too, as the system's do.
    ASSERT_TRUE(r.create_key("Año\\Ñu").is_ok());
    EXPECT_TRUE(r.key_exists("AÑO\\ñU").value());
}

TEST(Registry, MissingIsNoError) {
    MemoryRegistry r;
    EXPECT_TRUE(r.sub_keys("No\\Such").value().empty());
    EXPECT_TRUE(r.values("No\\Such").value().empty());
    EXPECT_FALSE(r.value("No\\Such", "x").value().has_value());
    // Deleting what isn't there succeeds, so a removal can be repeated without looking first.
    EXPECT_TRUE(r.delete_value("No\\Such", "x").is_ok());
    EXPECT_TRUE(r.delete_key_tree("No\\Such").is_ok());
    // From here the key exists and just the value is missing, which must answer the same way.
    ASSERT_TRUE(r.create_key("A").is_ok());
    EXPECT_FALSE(r.value("A", "x").value().has_value());
    EXPECT_TRUE(r.delete_value("A", "x").is_ok());
    EXPECT_FALSE(r.key_exists("No").value());
}

TEST(Registry, ValuesKeepTheirTypeOrderAndFirstSpelling) {
    MemoryRegistry r;
    ASSERT_TRUE(r.set_string(kVerb, "MUIVerb", "old").is_ok());
    ASSERT_TRUE(r.set_dword(kVerb, "Flags", 7).is_ok());
    ASSERT_TRUE(r.set_string(kVerb, "Path", "%HOME%\\x", ValueType::ExpandString).is_ok());
    // Matches MUIVerb without case, so it replaces the data in place: the value stays first and
    // keeps its old spelling, and the count stays at three.
    ASSERT_TRUE(r.set_string(kVerb, "muiverb", "new").is_ok());
    const std::vector<Value> values = r.values(kVerb).value();
    ASSERT_EQ(values.size(), 3u);
    // The fields are name, type, text and number; a string leaves the number at 0 and a DWORD
    // leaves the text empty.
    EXPECT_EQ(values[0], (Value{"MUIVerb", ValueType::String, "new", 0}));
    EXPECT_EQ(values[1], (Value{"Flags", ValueType::Dword, "", 7}));
    EXPECT_EQ(values[2], (Value{"Path", ValueType::ExpandString, "%HOME%\\x", 0}));

    // The string deleted, the DWORD kept.
    ASSERT_TRUE(r.delete_value(kVerb, "MUIVERB").is_ok());
    const std::vector<Value> left = r.values(kVerb).value();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].name, "Flags");
    EXPECT_EQ(left[0].dword, 7u);
}

TEST(Registry, DeleteTreeTakesEverythingUnderTheKey) {
    MemoryRegistry r;
    ASSERT_TRUE(r.set_string(kVerb, "", "t").is_ok());
    ASSERT_TRUE(r.set_string(std::string(kVerb) + "\\command", "", "c").is_ok());
    // This value sits on the parent of the deleted tree and must outlive it.
    ASSERT_TRUE(r.set_string("Software\\Classes\\SystemFileAssociations\\.md", "Other", "kept").is_ok());
    ASSERT_TRUE(r.delete_key_tree("software\\classes\\systemfileassociations\\.md\\SHELL").is_ok());
    EXPECT_FALSE(r.key_exists(kVerb).value());
    EXPECT_FALSE(r.key_exists(std::string(kVerb) + "\\command").value());
    EXPECT_TRUE(r.sub_keys("Software\\Classes\\SystemFileAssociations\\.md").value().empty());
    EXPECT_EQ(r.values("Software\\Classes\\SystemFileAssociations\\.md").value().size(), 1u);
    // The tree can be made again after it went.
    ASSERT_TRUE(r.create_key(std::string(kVerb) + "\\command").value());
}

TEST(Registry, RefusesPathsAndNamesTheSystemRefuses) {
    MemoryRegistry r;
    const RegistryError bad = RegistryError::of(ERROR_INVALID_PARAMETER);
    // An empty piece is refused wherever it stands: in the middle, at the start or at the end.
    EXPECT_EQ(r.create_key("A\\\\B").error(), bad);
    EXPECT_EQ(r.create_key("\\A").error(), bad);
    EXPECT_EQ(r.create_key("A\\").error(), bad);
    // A key name may have 255 characters; 256 is one too many.
    EXPECT_EQ(r.create_key(std::string(256, 'k')).error(), bad);
    EXPECT_TRUE(r.create_key(std::string(255, 'k')).is_ok());
    // The byte 0xff can't occur in UTF-8, and 0xc3 in the next check opens a two-byte sequence
    // that is cut short. Names and data are both checked.
    EXPECT_EQ(r.set_string("A", "\xff", "x").error(), bad);
    EXPECT_EQ(r.set_string("A", "n", "\xc3").error(), bad);
    std::string deep = "k";
    // Starting from one key, the loop adds MAX_DEPTH - 1 more, so the path is exactly at the limit
    // and one further level goes over it.
    for (std::size_t i = 1; i < MAX_DEPTH; ++i) deep += "\\k";
    EXPECT_TRUE(r.create_key(deep).is_ok());
    EXPECT_EQ(r.create_key(deep + "\\k").error(), bad);
    EXPECT_EQ(bad.message, "The parameter is incorrect.");
}

TEST(Registry, InjectedFailuresAnswerWithTheSystemsCodeAndText) {
    MemoryRegistry r;
    const std::string folder = "Software\\Classes\\Directory\\shell\\Dorvex.SaveAsPdf";
    ASSERT_TRUE(r.set_string(folder + "\\command", "", "c").is_ok());
    // The path is matched without case, and with no code given the failure is ERROR_ACCESS_DENIED.
    r.inject_failure("software\\classes\\directory\\shell\\dorvex.saveaspdf", Access::Write);
    const auto set = r.set_string(folder, "", "t");
    ASSERT_TRUE(set.is_err());
    EXPECT_EQ(set.error().code, ERROR_ACCESS_DENIED);
    EXPECT_EQ(set.error().message, "Access is denied.");
    EXPECT_TRUE(r.values(folder).is_ok());  // reads still work
    // A tree that holds the key can't be deleted either, and stays whole.
    EXPECT_EQ(r.delete_key_tree("Software\\Classes\\Directory").error().code, ERROR_ACCESS_DENIED);
    // The delete was refused as a whole: even the key below the failing one is still there.
    EXPECT_TRUE(r.key_exists(folder + "\\command").value());
    r.inject_failure(folder, Access::Read, ERROR_BADDB);
    // Under a read failure the question itself fails, rather than answering that the key is
    // missing.
    EXPECT_EQ(r.key_exists(folder).error().code, ERROR_BADDB);
    EXPECT_EQ(r.sub_keys(folder).error().code, ERROR_BADDB);
    r.clear_failures();
    EXPECT_TRUE(r.delete_key_tree("Software\\Classes\\Directory").is_ok());
}

TEST(RegistryFile, RoundTripsThroughTheFileAcrossOpens) {
    const auto dir = scratch("roundtrip");
    const auto file = dir / "registry.txt";
    {
        // The inner block ends this store before the file is opened again, so what is read later
        // comes from the file and not from memory.
        auto r = FileRegistry::open(file);
        ASSERT_TRUE(r.is_ok()) << r.error().message;
        EXPECT_FALSE(std::filesystem::exists(file));  // nothing written before a change
        ASSERT_TRUE((*r)->set_string(kVerb, "", "Guardar como PDF con Dorvex").is_ok());
        ASSERT_TRUE((*r)->set_string(kVerb, "Icon", "\"/opt/dorvex/dorvex\",0").is_ok());
        // The largest 32-bit number, to show that none of it is lost in the decimal text.
        ASSERT_TRUE((*r)->set_dword(kVerb, "Flags", 4294967295u).is_ok());
        ASSERT_TRUE(
            (*r)->set_string("Odd\\Name with\ttab", "50%\nline", "a\r\n\x7f%", ValueType::ExpandString)
                .is_ok());
        ASSERT_TRUE((*r)->create_key("Empty\\Key").is_ok());
        ASSERT_TRUE((*r)->set_string("", "root value", "r").is_ok());
    }
    auto again = FileRegistry::open(file);
    ASSERT_TRUE(again.is_ok()) << again.error().message;
    Registry& r = **again;
    EXPECT_EQ(r.value(kVerb, "")->value().text, "Guardar como PDF con Dorvex");
    EXPECT_EQ(r.value(kVerb, "icon")->value().text, "\"/opt/dorvex/dorvex\",0");
    EXPECT_EQ(r.value(kVerb, "Flags")->value(), (Value{"Flags", ValueType::Dword, "", 4294967295u}));
    EXPECT_EQ(r.value("Odd\\Name with\ttab", "50%\nline")->value(),
              (Value{"50%\nline", ValueType::ExpandString, "a\r\n\x7f%", 0}));
    EXPECT_TRUE(r.key_exists("Empty\\Key").value());
    EXPECT_EQ(r.value("", "Root Value")->value().text, "r");

    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file holds exactly the text the reopened store would write, so reading and writing again
    // changes nothing.
    EXPECT_EQ(text, (*again)->file_text());
    // A tab parts a name from its data and a line feed ends the entry, so both are escaped inside
    // names and data, as is the percent sign itself: "50%\nline" becomes 50%25%0Aline. The root's
    // values come first, and a key is listed after its parent.
    EXPECT_TRUE(
        text.starts_with("dorvex-registry 1\nsz root value\tr\nkey Empty\nkey Empty\\Key\nkey Odd\n"
                         "key Odd\\Name with%09tab\nexpand_sz 50%25%0Aline\ta%0D%0A%7F%25\n"))
        << text;
    std::filesystem::remove_all(dir);
}

TEST(RegistryFile, AFailedWriteLeavesTheStoreAsItWas) {
    const auto dir = scratch("failedwrite");
    const auto file = dir / "sub" / "registry.txt";  // its folder is missing: every write fails
    // A missing file opens as an empty store, even when its folder is missing too; the trouble
    // shows at the first write.
    auto r = FileRegistry::open(file);
    ASSERT_TRUE(r.is_ok());
    const auto set = (*r)->set_string("A", "n", "v");
    ASSERT_TRUE(set.is_err());
    EXPECT_EQ(set.error().code, ERROR_WRITE_FAULT);
    EXPECT_TRUE(set.error().message.starts_with("The system cannot write to the specified device. ("));
    // The change is taken back in memory as well, so the store doesn't show a key that the file
    // lacks.
    EXPECT_FALSE((*r)->key_exists("A").value());
    std::filesystem::remove_all(dir);
}

// The reader takes one spelling for each content: 07 is refused for its leading zero, and %41
// because a plain A needs no escape. 4294967296 is one more than a DWORD holds. Key and value
// names repeated in another case count as duplicates.
TEST(RegistryFile, DamagedFilesReadAsErrors) {
    const auto dir = scratch("damaged");
    const struct {
        std::string bytes;
        std::string detail;
    } cases[] = {
        {"", "line 1: not a registry file"},
        {"dorvex-registry 2\n", "line 1: not a registry file"},
        {"dorvex-registry 1", "line 1: no line end"},
        {"dorvex-registry 1\nkey A\\B\n", "line 2: key before its parent"},
        {"dorvex-registry 1\nkey A\nkey a\n", "line 3: key listed twice"},
        {"dorvex-registry 1\nkey A\nsz n\tx\nsz N\ty\n", "line 4: value listed twice"},
        {"dorvex-registry 1\nkey A\ndword n\t4294967296\n", "line 3: bad number"},
        {"dorvex-registry 1\nkey A\ndword n\t07\n", "line 3: bad number"},
        {"dorvex-registry 1\nkey A\nsz n\t%4\n", "line 3: bad text"},
        {"dorvex-registry 1\nkey A\nsz n\t%41\n", "line 3: bad text"},
        {"dorvex-registry 1\nkey A\nsz n\tx\ry\n", "line 3: bad text"},
        {"dorvex-registry 1\nkey A\nsz n\t\xc3\n", "line 3: bad text"},
        {"dorvex-registry 1\nkey A\\\\B\n", "line 2: bad key path"},
        {"dorvex-registry 1\nbinary n\t00\n", "line 2: unknown line"},
        {"dorvex-registry 1\nsz novalue\n", "line 2: no value"},
    };
    for (const auto& c : cases) {
        // The same file is overwritten for each case, so the open must follow the write within the
        // loop.
        write_file(dir / "r.txt", c.bytes);
        const auto r = FileRegistry::open(dir / "r.txt");
        ASSERT_TRUE(r.is_err()) << c.bytes;
        EXPECT_EQ(r.error().code, ERROR_BADDB);
        EXPECT_EQ(r.error().message, "The configuration registry database is corrupt. (" + c.detail + ")")
            << c.bytes;
    }
    // Over the limit, a folder, and a pipe (never waited on).
    write_file(dir / "big.txt", std::string(FILE_HEADER) + "\n" + std::string(FILE_LIMIT, '#'));
    EXPECT_EQ(FileRegistry::open(dir / "big.txt").error().code, ERROR_BADDB);
    EXPECT_EQ(FileRegistry::open(dir).error().code, ERROR_BADDB);
    // Without a writer on the pipe, a plain blocking open would stop the test here.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(FileRegistry::open(dir / "fifo").error().code, ERROR_BADDB);
    std::filesystem::remove_all(dir);
}

TEST(RegistryFile, TooManyEntriesIsRefusedOnReadAndOnWrite) {
    std::string text(FILE_HEADER);
    text += "\n";
    // Running up to and including MAX_ENTRIES makes one entry too many: 262145 against a limit of
    // 262144. The names are all different, so the error can't come from a duplicate.
    for (std::size_t i = 0; i <= MAX_ENTRIES; ++i) text += "sz " + std::to_string(i) + "\t\n";
    const auto parsed = parse_registry_file(text);
    ASSERT_TRUE(parsed.is_err());
    EXPECT_NE(parsed.error().message.find("more than 262144 entries"), std::string::npos);

    const auto dir = scratch("quota");
    auto r = FileRegistry::open(dir / "r.txt");
    ASSERT_TRUE(r.is_ok());
    // The longest text a value may have, so that the total limit is reached within a few writes
    // and no single value is refused for its own length.
    const std::string big(MAX_VALUE_TEXT, 'x');
    Result<void> last = morla_utils::ok;
    int i = 0;
    // Stops at the first refused write; the bound of 40 ends the loop if none is refused.
    for (; i < 40 && last.is_ok(); ++i) last = (*r)->set_string("A", std::to_string(i), big);
    ASSERT_TRUE(last.is_err());
    EXPECT_EQ(last.error().code, ERROR_NOT_ENOUGH_QUOTA);
    // The loop counts on once after the failing write, so the refused name is i - 1: had the write
    // of "5" failed, i would now be 6.
    EXPECT_FALSE((*r)->value("A", std::to_string(i - 1)).value().has_value());
    // The refused write left a file that still opens, with no excess in it to be rejected on
    // reading.
    EXPECT_TRUE(FileRegistry::open(dir / "r.txt").is_ok());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace platform_os::registry
