// Build step: writes the program icon as PNG files in the hicolor layout,
//   zq_icontool OUTDIR NAME SIZE...  ->  OUTDIR/<SIZE>x<SIZE>/apps/NAME.png
// painted by the same code as the icon the running program shows.
#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>

#include "app/untIcons.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s OUTDIR NAME SIZE...\n", argv[0]);
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  const QString name = QString::fromLocal8Bit(argv[2]);
  for (int i = 3; i < argc; ++i) {
    const int size = QString::fromLatin1(argv[i]).toInt();
    const QString dir = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
    if (size <= 0 || !QDir().mkpath(dir) || !PaintProgramIcon(size).save(dir + u'/' + name + ".png", "PNG")) {
      std::fprintf(stderr, "cannot write the %s icon\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
