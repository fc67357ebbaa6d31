// The start-up list file: read, split, sorted and deleted, whatever it holds.
#include "FuzzSupport.h"
#include "app/untMain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString path = FuzzFile("list.txt", Data, Size);
  ProcessCommandLine({path, QStringLiteral("0")});
  if (QFile::exists(path)) FuzzFinding("the list file was not deleted");
  if (!StartedFromShell) FuzzFinding("the list-file form was not recognised");
  // Sorted without regard to case: no entry before one that sorts lower.
  for (qsizetype i = 1; i < StartupFiles.size(); ++i)
    if (QString::localeAwareCompare(StartupFiles[i - 1].toCaseFolded(), StartupFiles[i].toCaseFolded()) > 0)
      FuzzFinding("the list is not sorted");
  return 0;
}
