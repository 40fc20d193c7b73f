// The key-value store: tagged values byte for byte, malformed input, boxes on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <mutex>
#include <numeric>

#include "kvstore.h"

namespace {

using kvstore::Value;

// Spaces are dropped first, so the tables can group digits by field. Each pair then becomes one
// byte: "03 6b" gives 0x03 and 0x6b. A last digit without a partner is ignored.
std::string unhex(std::string_view text) {
  std::string out;
  std::string digits;
  for (char c : text) {
    if (c != ' ') digits.push_back(c);
  }
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // The bytes have to be unsigned here: 0xe4 gives 14 and 4, so "e4", while a negative char would
  // index before the table.
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// A small record type for the boxes of these tests.
struct Note {
  std::int64_t number = 0;
  std::string text;
};

// Stores a note as two tagged values, number first and text second. Reading must keep that order,
// because nothing in the bytes names the fields.
class NoteAdapter : public kvstore::TypeAdapter<Note> {
 public:
  explicit NoteAdapter(std::uint8_t id = 7) : _id(id) {}
  std::uint8_t typeId() const override { return _id; }
  void write(kvstore::BinaryWriter& writer, const Note& note) const override {
    writer.write(Value(note.number));
    writer.write(Value(note.text));
  }
  Note read(kvstore::BinaryReader& reader) const override {
    const Value number = reader.read();
    const Value text = reader.read();
    // Both values can be well formed and still be of the wrong kind, such as a boolean for the
    // number. The check has to come before the dereferences below.
    if (!number.get<std::int64_t>() || !text.get<std::string>()) {
      throw kvstore::FormatError("note of the wrong kind");
    }
    return Note{*number.get<std::int64_t>(), *text.get<std::string>()};
  }

 private:
  std::uint8_t _id;
};

struct Other {};
class OtherAdapter : public kvstore::TypeAdapter<Other> {
 public:
  std::uint8_t typeId() const override { return 8; }
  void write(kvstore::BinaryWriter&, const Other&) const override {}
  Other read(kvstore::BinaryReader&) const override { return {}; }
};

kvstore::AdapterRegistry noteRegistry() {
  kvstore::AdapterRegistry registry;
  registry.add(std::make_shared<NoteAdapter>());
  return registry;
}

// Encodes one value with the note adapter known, so that objects with id 7 can be written. The
// writer holds the registry's address, so the registry is a local that outlives it.
std::string encode(const Value& value) {
  const auto registry = noteRegistry();
  kvstore::BinaryWriter writer(&registry);
  writer.write(value);
  return writer.bytes();
}

// Numbers are little-endian. The integer 4 goes out as the double 4.0, 0x4010000000000000, and so
// appears as 0000000000001040. The note object starts with 0x80 + 7 = 0x87, followed by what
// NoteAdapter writes: a tagged number and a tagged text.
TEST(KvstoreValues, TaggedFormsByteForByte) {
  const struct {
    const char* name;
    Value value;
    const char* bytes;
  } cases[] = {
      {"none", Value(), "00"},
      {"true", Value(true), "01 01"},
      {"false", Value(false), "01 00"},
      {"integer 4 as a double", Value(4), "02 0000000000001040"},
      {"integer -1", Value(-1), "02 000000000000f0bf"},
      {"text: byte count, UTF-8", Value("40%"), "03 03000000 343025"},
      {"empty text", Value(""), "03 00000000"},
      {"text in UTF-8", Value("云"), "03 03000000 e4ba91"},
      {"text list: count, then count and bytes per item", Value(kvstore::TextList{"a", "bc"}),
       "04 02000000 01000000 61 02000000 6263"},
      {"map: count, then tagged key and value", Value(kvstore::Map{{Value("k"), Value()}}),
       "05 01000000 03 01000000 6b 00"},
      {"object: 0x80 + type id, then the adapter's bytes",
       Value(kvstore::Object{7, std::make_shared<Note>(Note{1, "x"})}),
       "87 02 000000000000f03f 03 01000000 78"},
  };
  for (const auto& c : cases) {
    const std::string bytes = encode(c.value);
    EXPECT_EQ(hex(bytes), hex(unhex(c.bytes))) << c.name;
    // Reading gives a value that encodes to the same bytes, and nothing is left over.
    const auto registry = noteRegistry();
    kvstore::BinaryReader reader(bytes, &registry);
    // The decoded value is compared through its encoding, because an object comes back as a new
    // Note whose pointer differs from the one in the table.
    EXPECT_EQ(hex(encode(reader.read())), hex(bytes)) << c.name;
    EXPECT_EQ(reader.remaining(), 0u) << c.name;
  }
}

// The double ending in f83f is 1.5, no whole number, and the one ending in f043 is 2^64, above the
// int64 maximum of 2^63 - 1. A count of ffffffff promises 4294967295 items with no data behind it.
// Tag 0x90 means type id 16, which is not registered. After 0x87 both values can be read, and it
// is NoteAdapter::read that refuses the boolean.
TEST(KvstoreValues, MalformedInputIsRefused) {
  std::string deep;
  // Each repeat opens a map with one entry whose key is none, so the next repeat stands where that
  // entry's value belongs. The result is 40 maps, one inside the other.
  for (int i = 0; i < 40; ++i) deep += unhex("05 01000000 00");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"nothing", ""},
      {"boolean without its byte", unhex("01")},
      {"boolean byte 2", unhex("01 02")},
      {"integer 1.5", unhex("02 000000000000f83f")},
      {"integer NaN", unhex("02 000000000000f87f")},
      {"integer beyond int64", unhex("02 000000000000f043")},
      {"short integer", unhex("02 0000")},
      {"text longer than the data", unhex("03 05000000 6162")},
      {"text list count beyond the data", unhex("04 ffffffff")},
      {"text list item beyond the data", unhex("04 01000000 09000000 61")},
      {"map count beyond the data", unhex("05 ffffffff")},
      {"map entry without value", unhex("05 01000000 03 01000000 6b")},
      {"unknown tag", unhex("06")},
      {"object of an unregistered type", unhex("90")},
      {"object with bytes of the wrong kind", unhex("87 01 01 03 00000000")},
      {"maps nested too deeply", deep},
  };
  const auto registry = noteRegistry();
  for (const auto& c : cases) {
    kvstore::BinaryReader reader(c.bytes, &registry);
    EXPECT_THROW(reader.read(), kvstore::FormatError) << c.name;
  }
}

// An object's tag is 0x80 plus its id in a single byte, so 127 is the highest id that fits: 0x80 +
// 128 would be 256.
TEST(KvstoreRegistry, RefusesTakenIdsAndTypesAndIdsOutOfRange) {
  kvstore::AdapterRegistry registry;
  registry.add(std::make_shared<NoteAdapter>(7));
  // Id 9 is free, so this refusal comes from the type: Note already has an adapter.
  EXPECT_THROW(registry.add(std::make_shared<NoteAdapter>(9)), std::invalid_argument);
  EXPECT_THROW(registry.add(std::make_shared<NoteAdapter>(7)), std::invalid_argument);
  // A fresh registry leaves the Note type free, so the id alone is the reason to refuse.
  kvstore::AdapterRegistry other;
  EXPECT_THROW(other.add(std::make_shared<NoteAdapter>(128)), std::invalid_argument);
  EXPECT_NE(registry.byId(7), nullptr);
  EXPECT_EQ(registry.byId(9), nullptr);
}

class KvstoreBox : public testing::Test {
 protected:
  std::filesystem::path home() const { return dir.path().toStdString(); }
  // Each call makes a new Store over the same folder. A box opened through a second call is loaded
  // from disk, which is how the tests see what was really saved. Both adapters are registered, so
  // a refusal to open as Other is not about a missing adapter.
  std::unique_ptr<kvstore::Store> store(kvstore::StoreOptions options = {}) {
    auto made = std::make_unique<kvstore::Store>(home(), std::move(options));
    made->registerAdapter(std::make_shared<NoteAdapter>());
    made->registerAdapter(std::make_shared<OtherAdapter>());
    return made;
  }
  QByteArray fileBytes(const char* name) const {
    QFile file(dir.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  void writeFile(const char* name, const QByteArray& bytes) const {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
  }
  QStringList leftovers() const { return QDir(dir.path()).entryList({"*.tmp"}, QDir::Files); }

  QTemporaryDir dir;
};

TEST_F(KvstoreBox, KeepsItsOwnInstancesAndReadsThemBackFromDisk) {
  // The store is a temporary that ends with this statement; the box has to go on working, and
  // saving, without it.
  auto notes = store()->openBox<Note>("notes");
  EXPECT_TRUE(notes->isEmpty());
  auto first = std::make_shared<Note>(Note{1, "one"});
  notes->put("a", first);
  notes->put("b", std::make_shared<Note>(Note{2, "二"}));
  EXPECT_EQ(notes->get("a"), first);  // the very object, not a copy
  EXPECT_EQ(notes->get("missing"), nullptr);
  first->number = 11;  // a change becomes durable with the next put
  notes->put("a", first);
  notes->flush();

  auto reopened = store()->openBox<Note>("notes");
  ASSERT_EQ(reopened->length(), 2u);
  EXPECT_EQ(reopened->get("a")->number, 11);
  EXPECT_EQ(reopened->get("a")->text, "one");
  EXPECT_EQ(reopened->get("b")->text, "二");

  struct stat info {};
  ASSERT_EQ(::stat((home() / "notes.box").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_TRUE(leftovers().isEmpty());
}

// The payload length of 21 (0x15) is the key with its count, 5 bytes, the object tag, 1, the
// tagged number, 9, and the text with tag and count, 6. Unlike a key in a map value, the box key
// has no tag.
TEST_F(KvstoreBox, FileIsFramedWithLengthAndChecksum) {
  auto notes = store()->openBox<Note>("notes");
  notes->put("k", std::make_shared<Note>(Note{1, "x"}));
  notes->flush();
  // "VKVB", version 1, then one frame: length 21, CRC-32 of the payload, the payload (key "k",
  // object tag 0x87 and the note's bytes).
  EXPECT_EQ(hex(fileBytes("notes.box").toStdString()),
            "564b564201"
            "15000000"
            "f0c25955"
            "010000006b"
            "8702000000000000f03f030100000078");
}

TEST_F(KvstoreBox, SavesInThePutOrderEachWithTheBoxAsItWasAtItsPut) {
  auto notes = store()->openBox<Note>("notes");
  auto note = std::make_shared<Note>();
  // Guards the list because callbacks may arrive on another thread. After flush the list is read
  // without the lock, which relies on every save having reported by then.
  std::mutex mutex;
  std::vector<int> finished;
  for (int i = 1; i <= 40; ++i) {
    note->number = i;
    notes->put("n", note, [&, i](bool written) {
      std::lock_guard lock(mutex);
      // A failed save is recorded as a negative number, so the comparison with 1 to 40 checks
      // success as well as order.
      finished.push_back(written ? i : -i);
    });
  }
  notes->flush();
  std::vector<int> expected(40);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(finished, expected);
  EXPECT_EQ(store()->openBox<Note>("notes")->get("n")->number, 40);
}

TEST_F(KvstoreBox, FailedRenameLeavesThePreviousFileReadable) {
  // Declared before the box, so the reference held by the rename hook stays valid while the box
  // can still save. Atomic because the hook may run on another thread.
  std::atomic<bool> failRename = false;
  kvstore::StoreOptions options;
  options.rename = [&](const std::filesystem::path& from, const std::filesystem::path& to) {
    return !failRename && kvstore::renameFile(from, to);
  };
  auto notes = store(options)->openBox<Note>("notes");
  notes->put("a", std::make_shared<Note>(Note{1, "kept"}));
  notes->flush();
  failRename = true;
  // Starts at -1 to tell a callback that never ran from one that reported false, which is stored
  // as 0.
  std::atomic<int> outcome = -1;
  notes->put("a", std::make_shared<Note>(Note{2, "lost"}), [&](bool ok) { outcome = ok; });
  notes->flush();
  EXPECT_EQ(outcome, 0);
  EXPECT_EQ(notes->get("a")->text, "lost");  // memory keeps the change
  EXPECT_TRUE(leftovers().isEmpty());
  EXPECT_EQ(store()->openBox<Note>("notes")->get("a")->text, "kept");
}

// The good file has 34 bytes: 5 for the mark and version, 8 for the frame's length and checksum,
// 21 for the payload. Keeping 8 bytes cuts the frame header after its third byte, and dropping 3
// cuts the payload. An empty file is refused too, whereas a missing one opens as an empty box.
TEST_F(KvstoreBox, UnreadableFilesAreRefusedAndLeftAsTheyAre) {
  {
    auto notes = store()->openBox<Note>("notes");
    notes->put("k", std::make_shared<Note>(Note{1, "x"}));
    notes->flush();
  }
  const QByteArray good = fileBytes("notes.box");
  QByteArray flipped = good;
  flipped[good.size() - 1] = 'y';
  QByteArray badVersion = good;
  badVersion[4] = 2;
  QByteArray lengthTooLong = good;
  lengthTooLong[5] = 0x11;
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"payload changed (checksum)", flipped},
      {"cut inside the frame", good.left(good.size() - 3)},
      {"cut inside the frame header", good.left(8)},
      {"length beyond the file", lengthTooLong},
      {"not a box file", QByteArray("hello world")},
      {"empty file", QByteArray()},
      {"unknown version", badVersion},
  };
  for (const auto& c : cases) {
    writeFile("notes.box", c.bytes);
    try {
      store()->openBox<Note>("notes");
      ADD_FAILURE() << c.name << ": opened";
    } catch (const kvstore::BoxCorruptError& error) {
      EXPECT_EQ(error.path(), home() / "notes.box") << c.name;
    }
    EXPECT_EQ(fileBytes("notes.box"), c.bytes) << c.name;
  }
}

TEST_F(KvstoreBox, EntriesOfAnotherTypeAreRefused) {
  auto notes = store()->openBox<Note>("things");
  notes->put("k", std::make_shared<Note>());
  notes->flush();
  // The stored entry carries tag 0x87, but Other is registered under id 8, so the entry does not
  // fit the type asked for.
  EXPECT_THROW(store()->openBox<Other>("things"), kvstore::BoxCorruptError);
}

// A box file that is there but cannot be read says nothing about what it holds: it is a read
// error, not a damaged box, and it is left as it is. (A folder or a pipe in the box's place
// fails the read even for root, whom a file's mode does not stop.)
TEST_F(KvstoreBox, AFileThatCannotBeReadIsAReadErrorAndNotADamagedBox) {
  // The reasons are the system's texts for EISDIR and EINVAL. An ordinary blocking open of a pipe
  // for reading waits for a writer, so the second case also shows that opening a box does not
  // hang.
  const struct {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* reason;
  } cases[] = {
      {"a folder", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); },
       "Is a directory"},
      {"a pipe with no writer",
       [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "Invalid argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (home() / "notes.box").string();
    c.make(path);
    try {
      store()->openBox<Note>("notes");
      ADD_FAILURE() << "opened";
    } catch (const kvstore::BoxCorruptError& error) {
      ADD_FAILURE() << "taken for a damaged box: " << error.what();
    } catch (const kvstore::BoxReadError& error) {
      EXPECT_EQ(error.path(), home() / "notes.box");
      EXPECT_EQ(std::string(error.what()), std::string("notes.box: ") + c.reason);
    }
    struct stat info {};
    // lstat looks at the entry without opening it, so the pipe cannot block this check.
    ASSERT_EQ(::lstat(path.c_str(), &info), 0) << "left where it was";
    std::filesystem::remove(path);
  }
}

// A box opened with its saves held keeps what is put in memory and never touches its file.
TEST_F(KvstoreBox, ABoxWithItsSavesHeldNeverWritesItsFile) {
  {
    auto notes = store()->openBox<Note>("notes");
    notes->put("k", std::make_shared<Note>(Note{1, "kept"}));
    notes->flush();
  }
  const QByteArray before = fileBytes("notes.box");
  struct stat was {};
  ASSERT_EQ(::stat((home() / "notes.box").c_str(), &was), 0);

  // Kept in a variable, because a box that is already open is found again only through the same
  // store.
  auto made = store();
  auto held = made->openBoxHeld<Note>("notes");
  EXPECT_TRUE(held->savesHeld());
  EXPECT_TRUE(held->isEmpty()) << "nothing is read from the file";
  EXPECT_EQ(made->openBoxHeld<Note>("notes"), held);
  EXPECT_EQ(made->openBox<Note>("notes"), held) << "open already: the same box";
  std::vector<bool> outcomes;
  std::mutex mutex;
  for (int number : {2, 3}) {
    held->put("k", std::make_shared<Note>(Note{number, "new"}), [&](bool written) {
      std::lock_guard lock(mutex);
      outcomes.push_back(written);
    });
  }
  held->flush();
  EXPECT_EQ(held->get("k")->number, 3);
  // Held saves still call back, and they report false, so a caller learns that the value is not on
  // disk.
  EXPECT_EQ(outcomes, std::vector<bool>({false, false}));
  EXPECT_EQ(fileBytes("notes.box"), before);
  struct stat now {};
  ASSERT_EQ(::stat((home() / "notes.box").c_str(), &now), 0);
  // Equal bytes alone would not rule out a save: renaming a new file into place would show up as
  // another inode number.
  EXPECT_EQ(now.st_ino, was.st_ino);
  EXPECT_TRUE(leftovers().isEmpty());
  // Holding belongs to the box in that one store; a new store opens the same file normally.
  EXPECT_FALSE(store()->openBox<Note>("notes")->savesHeld());
}

TEST_F(KvstoreBox, OpeningRules) {
  auto made = store();
  auto notes = made->openBox<Note>("notes");
  EXPECT_EQ(made->openBox<Note>("notes"), notes);  // open already: the same box
  EXPECT_THROW(made->openBox<Other>("notes"), std::logic_error);
  // The name becomes part of a file name, as notes becomes notes.box, so a separator or dot could
  // lead to another file. Upper case and the empty name are refused as well.
  for (const char* name : {"", "Notes", "../notes", "a/b", "a.b"}) {
    EXPECT_THROW(made->openBox<Note>(name), std::invalid_argument) << name;
  }
  EXPECT_THROW(made->openBox<Note>(std::string(65, 'a')), std::invalid_argument);
  kvstore::Store bare(home());
  EXPECT_THROW(bare.openBox<Note>("notes"), std::logic_error);  // no adapter registered
}

}  // namespace
