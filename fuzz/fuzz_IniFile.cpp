// The settings file reader on arbitrary bytes: sections, keys and values in every form.
#include "FuzzSupport.h"
#include "platform/IniFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString path = FuzzFile("in.ini", Data, Size);
  TIniFile ini(path);
  QStringList sections;
  ini.ReadSections(sections);
  // Every call reads the file anew, so each one parses the whole input again: a few calls
  // of each kind reach every path without parsing the same bytes dozens of times.
  for (const QString& s : sections.mid(0, 2)) {
    QStringList keys, values;
    ini.ReadSection(s, keys);
    ini.ReadSectionValues(s, values);
    if (keys.isEmpty()) continue;
    const QString& k = keys.first();
    ini.ReadString(s, k, QStringLiteral("-"));
    ini.ReadInteger(s, k, 7);
    ini.ReadBool(s, k, true);
    ini.ValueExists(s, k);
    ini.SectionExists(s);
  }
  // The program's own reads of the settings and the recent lists run in fuzz_IniWrite.
  return 0;
}
