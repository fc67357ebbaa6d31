// The registry: keys and string values in the file-backed store of the user's configuration
// folder, as the program and the shell extension share it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <thread>
#include <vector>

#include "common/ChildProcess.h"
#include "common/TempDir.h"
#include "platform/Registry.h"
#include "platform/RegistryStore.h"
#include "shellext/ShellFixture.h"

namespace {

const QString kKey = QStringLiteral("\\Software\\Olmand\\ZQDavAru");

using RegistryTest = ShellTest;

TEST_F(RegistryTest, CreatesReadsAndDeletesKeysAndValues) {
  TRegistry reg;
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  EXPECT_FALSE(reg.OpenKey(kKey, false));
  EXPECT_FALSE(QFile::exists(StoreFile())) << "looking wrote the store";

  ASSERT_TRUE(reg.OpenKey(kKey, true));
  EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\Olmand\\ZQDavAru"));
  EXPECT_FALSE(reg.ValueExists(QStringLiteral("Path")));
  EXPECT_EQ(reg.ReadString(QStringLiteral("Path")), QString());
  reg.WriteString(QStringLiteral("Path"), QStringLiteral("/opt/zq"));
  reg.WriteString(QString(), QStringLiteral("default"));
  // Names compare without regard to case and keep their first spelling.
  EXPECT_EQ(reg.ReadString(QStringLiteral("PATH")), QStringLiteral("/opt/zq"));
  EXPECT_EQ(reg.GetDataType(QStringLiteral("path")), rdString);
  EXPECT_EQ(reg.ReadString(QString()), QStringLiteral("default"));
  EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\SOFTWARE\\olmand")));

  // A path without a leading backslash starts at the open key.
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("Sub"), true));
  EXPECT_EQ(reg.CurrentPath(), QStringLiteral("Software\\Olmand\\ZQDavAru\\Sub"));
  ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software\\Olmand"), false));
  EXPECT_EQ(reg.GetKeyNames(), QStringList{QStringLiteral("ZQDavAru")});

  // The two roots are apart.
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  EXPECT_EQ(reg.CurrentPath(), QString());
  EXPECT_FALSE(reg.KeyExists(kKey));
  EXPECT_TRUE(reg.CreateKey(QStringLiteral("\\*\\shellex\\ContextMenuHandlers\\ZQDavAru")));
  EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\*\\shellex")));

  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  EXPECT_TRUE(reg.DeleteValue(QStringLiteral("path")));
  EXPECT_FALSE(reg.DeleteValue(QStringLiteral("path")));
  EXPECT_FALSE(reg.ValueExists(QStringLiteral("Path")));
  // Deleting a key takes the keys below it along, and nothing of the other root.
  EXPECT_TRUE(reg.DeleteKey(QStringLiteral("\\Software\\Olmand")));
  EXPECT_FALSE(reg.KeyExists(kKey));
  EXPECT_FALSE(reg.KeyExists(kKey + QStringLiteral("\\Sub")));
  EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\Software")));
  EXPECT_FALSE(reg.DeleteKey(QStringLiteral("\\Software\\Olmand")));
  reg.SetRootKey(HKEY_CLASSES_ROOT);
  EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\*\\shellex\\ContextMenuHandlers\\ZQDavAru")));
}

TEST_F(RegistryTest, ValuesSurviveARestartCharacterForCharacter) {
  const QStringList values = {
      QString(),
      QStringLiteral("/usr/bin"),
      QStringLiteral("C:\\Programme\\ZQ HEXEditor\\"),
      QStringLiteral("say \"hello\""),
      QStringLiteral("line\nbreak\r\ttab"),
      QStringLiteral("Ärger über Öl und Maß – €"),
      QString::fromUtf8("\x01\x1f\x7f"),
      QStringLiteral("  blanks around  "),
      QStringLiteral("; not a comment"),
      QStringLiteral("[HKEY_CURRENT_USER\\not a key]"),
      QStringLiteral("\\x41 stays as typed"),
  };
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    for (int i = 0; i < values.size(); ++i) reg.WriteString(QStringLiteral("v%1").arg(i), values[i]);
    reg.WriteString(QStringLiteral("name with \"quotes\" and = sign"), QStringLiteral("odd name"));
  }
  TRegistry reg;  // a new run of the program
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  for (int i = 0; i < values.size(); ++i)
    EXPECT_EQ(reg.ReadString(QStringLiteral("v%1").arg(i)), values[i]) << i;
  EXPECT_EQ(reg.ReadString(QStringLiteral("name with \"quotes\" and = sign")), QStringLiteral("odd name"));
  EXPECT_EQ(reg.GetKeyNames(), QStringList());

  // The file is the user's alone, and no temporary file is left beside it.
  const QFile::Permissions all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                 QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                 QFile::ExeOther;
  EXPECT_EQ(QFileInfo(StoreFile()).permissions() & all, QFile::ReadOwner | QFile::WriteOwner);
  EXPECT_EQ(QDir(QFileInfo(StoreFile()).path()).entryList(QDir::Files), QStringList{QStringLiteral("registry.reg")});
}

TEST_F(RegistryTest, DamagedStoreGivesWhatCanBeReadAndHealsOnTheNextWrite) {
  struct Case {
    const char* name;
    QByteArray text;
    QStringList keys;    // that exist afterwards (below the current user)
    QStringList values;  // "key|name=data" that read back
  } cases[] = {
      {"binary garbage", TempDir::Pattern(4000, 7), {}, {}},
      {"empty", "", {}, {}},
      {"value before any key", "\"Path\"=\"/x\"\n", {}, {}},
      {"unknown root", "[HKEY_NOWHERE\\A]\n\"x\"=\"1\"\n[HKEY_CURRENT_USER\\B]\n\"y\"=\"2\"\n", {"B"}, {"B|y=2"}},
      {"unclosed key line", "[HKEY_CURRENT_USER\\A\n\"x\"=\"1\"\n", {}, {}},
      {"broken values", "[HKEY_CURRENT_USER\\A]\n\"ok\"=\"1\"\n\"open=\"2\n\"esc\"=\"\\q\"\n\"more\"=\"3\" x\n", {"A"},
       {"A|ok=1"}},
      {"cut off in a string", "[HKEY_CURRENT_USER\\A]\r\n\"ok\"=\"1\"\r\n\"cut\"=\"/usr/b", {"A"}, {"A|ok=1"}},
      {"control character in a key name", "[HKEY_CURRENT_USER\\A\x01]\n\"x\"=\"1\"\n[HKEY_CURRENT_USER\\C]\n", {"C"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteStore(c.text);
    TRegistry reg;
    for (const QString& k : c.keys) EXPECT_TRUE(reg.KeyExists(u'\\' + k)) << k.toStdString();
    for (const QString& v : c.values) {
      const QStringList kv = v.split(u'|');
      const QStringList nd = kv[1].split(u'=');
      ASSERT_TRUE(reg.OpenKey(u'\\' + kv[0], false));
      EXPECT_EQ(reg.ReadString(nd[0]), nd[1]);
    }
    // The next write keeps what was readable and leaves a clean store.
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString(QStringLiteral("Path"), QStringLiteral("/new"));
    RegistryStore::TStore reread;
    EXPECT_TRUE(reread.Parse(StoreText().toStdString()));
    for (const QString& k : c.keys) EXPECT_TRUE(reg.KeyExists(u'\\' + k)) << k.toStdString();
    EXPECT_EQ(reg.ReadString(QStringLiteral("Path")), QStringLiteral("/new"));
  }
}

TEST_F(RegistryTest, AValueThatIsNotAStringIsReportedAndCanBeOverwritten) {
  WriteStore("[HKEY_CURRENT_USER\\Software\\Olmand\\ZQDavAru]\n\"Path\"=dword:00000001\n");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  EXPECT_TRUE(reg.ValueExists(QStringLiteral("Path")));
  EXPECT_EQ(reg.GetDataType(QStringLiteral("Path")), rdUnknown);
  try {
    reg.ReadString(QStringLiteral("Path"));
    ADD_FAILURE() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Ungültiger Datentyp für 'Path'"));
  }
  // Kept as it stands while something else is written.
  reg.WriteString(QStringLiteral("Other"), QStringLiteral("x"));
  EXPECT_TRUE(StoreText().contains("\"Path\"=dword:00000001\n"));
  reg.WriteString(QStringLiteral("Path"), QStringLiteral("/usr/bin"));
  EXPECT_EQ(reg.ReadString(QStringLiteral("Path")), QStringLiteral("/usr/bin"));
}

TEST_F(RegistryTest, AStoreThatCannotBeWrittenFailsWithoutChangingAnything) {
  // A file where the configuration folder should be: not even root can create the store.
  const QString blocked = Dir.Write(QStringLiteral("not-a-folder"), "x");
  TScopedEnv env("XDG_CONFIG_HOME", blocked);
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKey(kKey, true));
  EXPECT_FALSE(reg.CreateKey(kKey));
  EXPECT_FALSE(reg.KeyExists(kKey));
  try {
    reg.WriteString(QStringLiteral("Path"), QStringLiteral("/x"));
    ADD_FAILURE() << "no error";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Fehler beim Setzen der Daten für 'Path'"));
  }
  EXPECT_EQ(TempDir::Read(blocked), QByteArray("x"));
}

// A store that exists but cannot be read is not written either: writing what could be read
// (nothing) would drop every other key.
TEST_F(RegistryTest, AStoreThatCannotBeReadIsNotOverwritten) {
  RegistryStore::TStore store;
  EXPECT_TRUE(RegistryStore::Load(Dir.Path(QStringLiteral("missing.reg")).toStdString(), store));
  EXPECT_FALSE(RegistryStore::Load(Dir.Path(QString()).toStdString(), store)) << "a folder reads as nothing whole";

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteString(QStringLiteral("Path"), QStringLiteral("/a"));
  const QByteArray before = TempDir::Read(StoreFile());
  ASSERT_TRUE(QFile::setPermissions(StoreFile(), QFileDevice::Permissions()));
  if (QFile(StoreFile()).open(QIODevice::ReadOnly)) GTEST_SKIP() << "the store stays readable (root)";
  EXPECT_THROW(reg.WriteString(QStringLiteral("Other"), QStringLiteral("/b")), ERegistryException);
  QFile::setPermissions(StoreFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  EXPECT_EQ(TempDir::Read(StoreFile()), before);
}

TEST_F(RegistryTest, AKeyOpenedReadOnlyRefusesWrites) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteString(QStringLiteral("Path"), QStringLiteral("/a"));
  ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
  EXPECT_THROW(reg.WriteString(QStringLiteral("Path"), QStringLiteral("/b")), ERegistryException);
  EXPECT_FALSE(reg.DeleteValue(QStringLiteral("Path")));
  EXPECT_EQ(reg.ReadString(QStringLiteral("Path")), QStringLiteral("/a"));
  EXPECT_FALSE(reg.OpenKeyReadOnly(QStringLiteral("\\Software\\Missing")));
}

// Writers in several processes (the program, a second instance, the extension) must not lose
// each other's changes; threads with their own file handles stand in for them here.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
  const std::string file = RegistryStore::DefaultFileName();
  constexpr int kWriters = 6;
  constexpr int kWrites = 15;
  std::vector<std::thread> threads;
  for (int t = 0; t < kWriters; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kWrites; ++i)
        RegistryStore::Update(file, [&](RegistryStore::TStore& s) {
          const std::string key = "HKEY_CURRENT_USER\\W" + std::to_string(t);
          RegistryStore::TStore::SetString(s.Ensure(key), "n" + std::to_string(i), std::to_string(i));
          return true;
        });
    });
  for (std::thread& t : threads) t.join();
  const RegistryStore::TStore s = RegistryStore::Load(file);
  for (int t = 0; t < kWriters; ++t) {
    const RegistryStore::TKey* key = s.Find("HKEY_CURRENT_USER\\W" + std::to_string(t));
    ASSERT_NE(key, nullptr) << t;
    EXPECT_EQ(key->Values.size(), size_t{kWrites}) << t;
  }
}

// A FIFO in the store's place is never opened (reading it would wait for a writer for ever)
// nor replaced: the store reads as empty and takes no writes.
TEST_F(RegistryTest, AFifoInPlaceOfTheStoreIsNeitherWaitedForNorReplaced) {
  QDir().mkpath(QFileInfo(StoreFile()).path());
  ASSERT_EQ(::mkfifo(QFile::encodeName(StoreFile()).constData(), 0600), 0);
  TFifoWatchdog watchdog({StoreFile()}, std::chrono::seconds(10));
  RegistryStore::TStore store;
  EXPECT_FALSE(RegistryStore::Load(StoreFile().toStdString(), store));
  TRegistry reg;
  EXPECT_FALSE(reg.KeyExists(kKey));
  EXPECT_FALSE(reg.OpenKey(kKey, true));
  EXPECT_FALSE(reg.CreateKey(kKey));
  EXPECT_THROW(reg.WriteString(QStringLiteral("Path"), QStringLiteral("/x")), ERegistryException);
  EXPECT_FALSE(watchdog.Expired()) << "the store was waited for";
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(StoreFile()).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Keys at every depth, names in every case, sections written twice: what is serialised reads
// back as the same store, and finding, creating and removing keys agree with it afterwards.
TEST(RegistryStoreText, ManyKeysSurviveARoundTrip) {
  RegistryStore::TStore s;
  for (int i = 0; i < 3000; ++i) {
    const std::string path = "HKEY_CURRENT_USER\\Software\\K" + std::to_string(i % 100) + "\\Sub" + std::to_string(i);
    RegistryStore::TStore::SetString(s.Ensure(path), "v", std::to_string(i));
  }
  RegistryStore::TStore::SetString(s.Ensure("HKEY_CLASSES_ROOT\\*\\shellex"), "", "default");
  const std::string text = s.Serialize();
  RegistryStore::TStore back;
  ASSERT_TRUE(back.Parse(text));
  EXPECT_EQ(back.Keys.size(), s.Keys.size());
  EXPECT_EQ(back.Serialize(), text);
  for (int i = 0; i < 3000; i += 7) {
    const RegistryStore::TKey* k = back.Find("hkey_current_user\\SOFTWARE\\k" + std::to_string(i % 100) + "\\sub" + std::to_string(i));
    ASSERT_NE(k, nullptr) << i;
    const RegistryStore::TValue* v = RegistryStore::TStore::FindValue(*k, "V");
    ASSERT_NE(v, nullptr) << i;
    EXPECT_EQ(v->Data, std::to_string(i));
  }
  EXPECT_EQ(back.SubKeyNames("HKEY_CURRENT_USER\\Software").size(), 100u);

  // Removing a branch leaves the rest findable; creating keys again puts them at the end.
  EXPECT_TRUE(back.Remove("HKEY_CURRENT_USER\\Software\\K5"));
  EXPECT_EQ(back.Find("HKEY_CURRENT_USER\\Software\\K5\\Sub5"), nullptr);
  EXPECT_NE(back.Find("HKEY_CURRENT_USER\\Software\\K6\\Sub6"), nullptr);
  EXPECT_EQ(back.Keys.size(), s.Keys.size() - 31);
  RegistryStore::TKey& again = back.Ensure("HKEY_CURRENT_USER\\Software\\k5\\New");
  EXPECT_EQ(&again, &back.Keys.back());
  EXPECT_EQ(back.Find("HKEY_CURRENT_USER\\Software\\K5"), &back.Keys[back.Keys.size() - 2]);
  EXPECT_EQ(&back.Ensure("HKEY_CURRENT_USER\\SOFTWARE\\K6"), back.Find("HKEY_CURRENT_USER\\Software\\K6"));

  // A key written twice is one key; a value named twice keeps its first place and its last data.
  RegistryStore::TStore twice;
  EXPECT_TRUE(twice.Parse("[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n\"y\"=\"2\"\n[HKEY_CURRENT_USER\\B]\n"
                          "[hkey_current_user\\a]\n\"X\"=\"3\"\n\"z\"=\"4\"\n"));
  ASSERT_EQ(twice.Keys.size(), 2u);
  const RegistryStore::TKey& a = twice.Keys[0];
  EXPECT_EQ(a.Path, "HKEY_CURRENT_USER\\A");
  ASSERT_EQ(a.Values.size(), 3u);
  EXPECT_EQ(a.Values[0].Name, "X");
  EXPECT_EQ(a.Values[0].Data, "3");
  EXPECT_EQ(a.Values[1].Name, "y");
  EXPECT_EQ(a.Values[2].Name, "z");

  // A line end written twice leaves no carriage return in what is read, so the text written
  // back reads the same.
  RegistryStore::TStore crlf;
  EXPECT_TRUE(crlf.Parse("[HKEY_CURRENT_USER\\C]\r\r\n\"d\"=dword:1\r\r\n\"s\"=\"x\"\r\r\n"));
  ASSERT_EQ(crlf.Keys.size(), 1u);
  ASSERT_EQ(crlf.Keys[0].Values.size(), 2u);
  EXPECT_EQ(crlf.Keys[0].Values[0].Data, "dword:1");
  RegistryStore::TStore reread;
  EXPECT_TRUE(reread.Parse(crlf.Serialize()));
  EXPECT_EQ(reread.Serialize(), crlf.Serialize());
}

TEST(RegistryStoreFile, LivesInTheUsersConfigurationFolder) {
  struct Case {
    std::optional<QString> xdg, home;
    std::string expected;
  } cases[] = {
      {QStringLiteral("/x/cfg"), QStringLiteral("/h"), "/x/cfg/ZQ HEXEditor/registry.reg"},
      {std::nullopt, QStringLiteral("/h"), "/h/.config/ZQ HEXEditor/registry.reg"},
      {QString(), QStringLiteral("/h"), "/h/.config/ZQ HEXEditor/registry.reg"},
      // A relative folder is not a configuration folder.
      {QStringLiteral("cfg"), QStringLiteral("/h"), "/h/.config/ZQ HEXEditor/registry.reg"},
  };
  for (const Case& c : cases) {
    TScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    TScopedEnv home("HOME", c.home);
    EXPECT_EQ(RegistryStore::DefaultFileName(), c.expected);
  }
}

}  // namespace
