// Writing into a settings file that holds arbitrary bytes: a value written reads back as it
// was, and the settings and recent lists survive a write and a read unchanged.
#include <QAction>
#include <QMenu>

#include "FuzzSupport.h"
#include "app/untIniFile.h"
#include "platform/IniFiles.h"

namespace {

QStringList Entries(QMenu& m) {
  QStringList r;
  for (QAction* a : m.actions()) r << RecentItemPath(a);
  return r;
}

QByteArray Contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString path = FuzzFile("in.ini", Data, Size);
  TIniFile ini(path);
  QString value;
  for (size_t i = 0; i < Size && value.size() < 40; ++i)
    if (Data[i] > 0x20 && Data[i] < 0x7F) value += QChar(Data[i]);
  if (value.isEmpty()) value = QStringLiteral("x");
  try {
    ini.WriteString(QStringLiteral("FuzzSection"), QStringLiteral("FuzzKey"), value);
    const QString back = ini.ReadString(QStringLiteral("FuzzSection"), QStringLiteral("FuzzKey"), QString());
    if (back != value) FuzzFinding("wrote '" + value.toStdString() + "', read '" + back.toStdString() + "'");
  } catch (const EIniFileException&) {
    // A file that cannot be read safely is not overwritten.
  }

  const QString once = FuzzFile("once.ini", nullptr, 0), twice = FuzzFile("twice.ini", nullptr, 0);
  QFile::remove(once);
  QFile::remove(twice);
  ReadSettings(path);
  WriteSettings(once);
  ReadSettings(once);
  WriteSettings(twice);
  if (Contents(once) != Contents(twice)) FuzzFinding("the settings changed in a round trip");

  QMenu files, folders, files2, folders2;
  LoadRecentLists(&files, &folders, path, {});
  SaveRecentLists(&files, &folders, once);
  LoadRecentLists(&files2, &folders2, once, {});
  if (Entries(files) != Entries(files2) || Entries(folders) != Entries(folders2))
    FuzzFinding("the recent lists changed in a round trip");

  // The end of a run written over the arbitrary file in one step: what it wrote reads back,
  // and a second time changes nothing.
  try {
    WriteSettingsAndRecentLists(path, &files, &folders);
    const QByteArray first = Contents(path);
    QMenu files3, folders3;
    LoadRecentLists(&files3, &folders3, path, {});
    if (Entries(files) != Entries(files3) || Entries(folders) != Entries(folders3))
      FuzzFinding("the recent lists changed at the end of a run");
    ReadSettings(path);
    WriteSettingsAndRecentLists(path, &files, &folders);
    if (Contents(path) != first) FuzzFinding("a second end of a run changed the file");
  } catch (const EIniFileException&) {
  }
  return 0;
}
