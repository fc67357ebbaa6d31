// The definitions the program ships, read over real files of the machine and generated ones,
// against the values that independent tools (file, readelf, unzip, identify, Python) report.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include <map>

#include "common/TempDir.h"
#include "structures/KsyError.h"
#include "structures/KsyParser.h"

namespace {

// The shipped .ksy files are looked up in a structures folder one level above the directory that
// holds the test binary. The result therefore depends on where the executable lies, not on the
// working directory.
QString DefinitionsFolder() { return QCoreApplication::applicationDirPath() + QStringLiteral("/../structures"); }

// Builds "<folder>/<name>.ksy" and loads it. A definition that fails to load surfaces as
// EKsyError, the exception the load test below catches, and such an error ends the calling test.
std::shared_ptr<const TKsyDefinition> Definition(const char* name) {
  return LoadKsyDefinitionFile(DefinitionsFolder() + u'/' + QString::fromLatin1(name) + QStringLiteral(".ksy"));
}

// A tool counts as present when QStandardPaths finds it on the executable search path. The tests
// use this to skip, rather than fail, on machines without it.
bool HaveTool(const char* tool) { return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(); }

// Writes input to stdin only when it is non-empty. Stdin is closed in every case, so tools that
// read until end of input still finish. Waits up to 60 seconds and returns only standard output
// decoded as UTF-8. Callers never see stderr or the exit code, so a tool that fails to run shows
// up here as empty or short text.
QString RunTool(const QString& program, const QStringList& args, const QByteArray& input = QByteArray()) {
  QProcess p;
  p.start(program, args);
  if (!input.isEmpty()) p.write(input);
  p.closeWriteChannel();
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The script is passed with -c, and the extra arguments become sys.argv[1] onwards. The snippets
// below receive their file paths that way.
QString Python(const QString& script, const QStringList& args = {}) {
  return RunTool(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + args);
}

// Keeps a file's bytes together with a parser over them. The parser gets a raw pointer into Data's
// buffer, so Data must outlive it. Members are destroyed in reverse order of declaration, so
// Parser goes first.
struct TFile {
  QByteArray Data;
  std::unique_ptr<TKsyParser> Parser;
  TFile(const char* def, const QString& path) {
    QFile f(path);
    // A file that cannot be opened leaves Data empty. The parser then runs over zero bytes, and
    // the later value checks fail instead of this constructor.
    if (f.open(QIODevice::ReadOnly)) Data = f.readAll();
    Parser = std::make_unique<TKsyParser>(Definition(def), reinterpret_cast<const uint8_t*>(Data.constData()), Data.size());
    // Starts the single operation every later evaluation runs in. Here the budget argument, which
    // the parser tests pass explicitly, is left at its default.
    Parser->BeginOperation();
  }
  // Evaluates an expression against the root object. Booleans are accepted as well because they
  // carry 0 or 1 in Int, which the MBR check of partitions[1].bootable relies on.
  int64_t Int(const std::string& e) {
    const TKsyValue v = KsyEvaluate(Parser->Root(), e);
    EXPECT_TRUE(v.Kind == TKsyValue::vkInt || v.Kind == TKsyValue::vkBool) << e;
    return v.Int;
  }
  // Returns only the Text member of the result. Callers use it for string fields such as chunk
  // kinds, section names and archive entry names.
  std::string Str(const std::string& e) { return KsyEvaluate(Parser->Root(), e).Text; }
  // Turns an enum-typed result back into its label. "?" stands both for a value with no enum
  // attached and for a number the enum does not list, so either case fails as a plain string
  // mismatch.
  std::string EnumLabel(const std::string& e) {
    const TKsyValue v = KsyEvaluate(Parser->Root(), e);
    if (!v.Enum) return "?";
    auto it = v.Enum->Labels.find(v.Int);
    return it == v.Enum->Labels.end() ? "?" : it->second;
  }
  // The parser is lazy, so every field of the root is read first. Only then is the collected error
  // text complete, and empty means the whole file parsed.
  QString RootError() {
    Parser->Root()->ParseAll();
    return Parser->Root()->Error();
  }
};

// At least eight files are required, so an empty or misplaced folder cannot pass with zero
// iterations. Each definition must load without warnings and declare file extensions and a title.
// A load that throws is recorded as a failure, and the loop goes on with the next file.
TEST(Definitions, EveryShippedDefinitionLoadsCleanly) {
  const QStringList files = QDir(DefinitionsFolder()).entryList({QStringLiteral("*.ksy")});
  EXPECT_GE(files.size(), 8);
  for (const QString& f : files) {
    SCOPED_TRACE(f.toStdString());
    try {
      auto def = LoadKsyDefinitionFile(DefinitionsFolder() + u'/' + f);
      EXPECT_TRUE(def->Warnings.isEmpty()) << def->Warnings.join(u'\n').toStdString();
      EXPECT_FALSE(def->FileExtensions.empty());
      EXPECT_FALSE(def->Title.empty());
    } catch (const EKsyError& e) {
      ADD_FAILURE() << e.Message().toStdString();
    }
  }
}

TEST(Definitions, PngFromTheMachineAndGenerated) {
  if (!HaveTool("identify")) GTEST_SKIP() << "identify fehlt";
  TempDir dir;
  const QString made = dir.Path(QStringLiteral("made.png"));
  // Odd, unequal sides keep a swapped width and height from going unnoticed. The text entry gives
  // the file one more chunk besides the required ones.
  QImage image(37, 11, QImage::Format_ARGB32);
  image.fill(Qt::red);
  image.setText(QStringLiteral("Title"), QStringLiteral("Probe"));
  ASSERT_TRUE(image.save(made));
  QStringList files{made};
  // Real files join the list only if they exist, so the test still runs on a machine without them.
  for (const char* real : {"/usr/share/icons/hicolor/48x48/apps/display-im6.q16.png", "/usr/share/icons/hicolor/16x16/apps/openjdk-17.png"})
    if (QFile::exists(QString::fromLatin1(real))) files << QString::fromLatin1(real);
  // Independent chunk list. After the 8-byte signature, each chunk is a 4-byte big-endian length
  // and a 4-byte type, then that many data bytes and a 4-byte CRC, hence the step of 12 + n.
  // Example: IHDR has length 13, so the next chunk starts at 8 + 12 + 13 = 33. The loop stops
  // after IEND, so trailing bytes are not listed.
  const char* const chunkLister =
      "import struct,sys\nd=open(sys.argv[1],'rb').read();p=8;out=[]\n"
      "while p+8<=len(d):\n n,k=struct.unpack('>I4s',d[p:p+8]);out.append(k.decode());p+=12+n\n"
      " if k==b'IEND':break\nprint(' '.join(out))";
  for (const QString& path : files) {
    SCOPED_TRACE(path.toStdString());
    TFile png("png", path);
    EXPECT_TRUE(png.RootError().isEmpty()) << png.RootError().toStdString();
    // identify prints "W H" without a newline for a single-frame PNG, so splitting on the space
    // yields exactly two parts.
    const QStringList wh = RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), path}).split(u' ');
    ASSERT_EQ(wh.size(), 2);
    // PNG requires IHDR as the first chunk, and its data holds the width and height.
    EXPECT_EQ(png.Int("chunks[0].data.width"), wh[0].toLongLong());
    EXPECT_EQ(png.Int("chunks[0].data.height"), wh[1].toLongLong());
    const QStringList kinds = Python(QString::fromLatin1(chunkLister), {path}).trimmed().split(u' ');
    // ASSERT ends the test on a count mismatch. Otherwise the per-index loop would evaluate
    // indexes beyond the parsed list.
    ASSERT_EQ(png.Int("chunks.size"), kinds.size());
    for (int i = 0; i < kinds.size(); ++i) EXPECT_EQ(png.Str("chunks[" + std::to_string(i) + "].kind"), kinds[i].toStdString());
  }
  // A fresh parser over the generated file. An ARGB32 image is saved with an alpha channel, so its
  // colour type must be truecolour with alpha.
  TFile made2("png", made);
  EXPECT_EQ(made2.EnumLabel("chunks[0].data.colour_type"), "truecolour_alpha");
}

TEST(Definitions, ElfAgainstReadelf) {
  if (!HaveTool("readelf")) GTEST_SKIP() << "readelf fehlt";
  // The test binary itself and /bin/ls are both ELF files of this machine. A path that does not
  // exist is skipped.
  for (const QString& path : {QCoreApplication::applicationFilePath(), QStringLiteral("/bin/ls")}) {
    if (!QFile::exists(path)) continue;
    SCOPED_TRACE(path.toStdString());
    TFile elf("elf", path);
    EXPECT_TRUE(elf.RootError().isEmpty()) << elf.RootError().toStdString();
    const QString header = RunTool(QStringLiteral("readelf"), {QStringLiteral("-h"), QStringLiteral("-W"), path});
    // Finds the header line that starts with the label and returns the first word after the first
    // colon. For example, "Number of program headers: 13" gives "13". An absent label gives an
    // empty string, which converts to 0.
    auto field = [&](const char* name) {
      for (const QString& line : header.split(u'\n'))
        if (line.trimmed().startsWith(QString::fromLatin1(name))) return line.section(u':', 1).trimmed().section(u' ', 0, 0);
      return QString();
    };
    bool ok = false;
    // Base 16 parses readelf's hex address. The unsigned result is cast to int64_t because the
    // parser yields signed values, so addresses with the top bit set still compare by bit pattern.
    EXPECT_EQ(elf.Int("header.entry_point.value"), static_cast<int64_t>(field("Entry point address").toULongLong(&ok, 16)));
    EXPECT_EQ(elf.Int("header.program_header_count"), field("Number of program headers").toLongLong());
    EXPECT_EQ(elf.Int("header.section_header_count"), field("Number of section headers").toLongLong());
    // The expected machine is fixed, so this check holds only on an x86_64 host.
    EXPECT_EQ(elf.EnumLabel("header.machine"), "x86_64");
    // Section names through the string table, in readelf's order.
    const QString sections = RunTool(QStringLiteral("readelf"), {QStringLiteral("-S"), QStringLiteral("-W"), path});
    QStringList names;
    // readelf -S rows look like "[ 1] .interp PROGBITS ...". A row counts when the text inside the
    // brackets starts with a digit, which skips the "[Nr]" heading. The section name is the first
    // word after "]".
    for (const QString& line : sections.split(u'\n')) {
      const int open = line.indexOf(u'[');
      const int close = line.indexOf(u']');
      if (open < 0 || close < open || !line.mid(open + 1, close - open - 1).trimmed().at(0).isDigit()) continue;
      names << line.mid(close + 1).trimmed().section(u' ', 0, 0);
    }
    // More than five names guards against a readelf output that was read as almost nothing, since
    // the loop below would then check nearly nothing.
    ASSERT_GT(names.size(), 5);
    // Index 0 is the null section with an empty name. There readelf's first word after "]" is the
    // type NULL, so the comparison starts at 1.
    for (int i = 1; i < names.size(); ++i)
      EXPECT_EQ(elf.Str("header.section_headers[" + std::to_string(i) + "].name"), names[i].toStdString());
    // Segment kinds in readelf's order.
    const QString segments = RunTool(QStringLiteral("readelf"), {QStringLiteral("-l"), QStringLiteral("-W"), path});
    // Only these segment types are compared against labels. Every other row is still counted, so
    // segment stays equal to the program header index.
    const std::map<QString, std::string> kinds = {{QStringLiteral("PHDR"), "program_header"}, {QStringLiteral("INTERP"), "interp"},
                                                  {QStringLiteral("LOAD"), "load"}, {QStringLiteral("DYNAMIC"), "dynamic"},
                                                  {QStringLiteral("NOTE"), "note"}, {QStringLiteral("GNU_STACK"), "gnu_stack"}};
    int segment = 0;
    bool inTable = false;
    // The table starts after the "Type" heading. Bracketed lines, such as the interpreter request,
    // are not segments. The section-to-segment mapping ends the table, and each remaining row of
    // -W output is one program header.
    for (const QString& line : segments.split(u'\n')) {
      const QString first = line.simplified().section(u' ', 0, 0);
      if (first == QStringLiteral("Type")) { inTable = true; continue; }
      if (!inTable || first.isEmpty() || first.startsWith(u'[')) continue;
      if (line.contains(QStringLiteral("Section to Segment"))) break;
      if (kinds.count(first)) {
        EXPECT_EQ(elf.EnumLabel("header.program_headers[" + std::to_string(segment) + "].kind"), kinds.at(first));
      }
      ++segment;
    }
    // Because every row was counted, the total must equal the header's program header count.
    EXPECT_EQ(segment, elf.Int("header.program_header_count"));
  }
}

TEST(Definitions, ZipFromZipAndAJarOfTheMachine) {
  if (!HaveTool("zip") || !HaveTool("unzip")) GTEST_SKIP() << "zip/unzip fehlt";
  TempDir dir;
  QDir().mkpath(dir.Path(QStringLiteral("in")));
  // Five files of 1, 101, 201, 301 and 401 bytes, filled with 'a' to 'e', give each entry a
  // distinct uncompressed size for the zipinfo comparison.
  for (int i = 0; i < 5; ++i) {
    QFile f(dir.Path(QStringLiteral("in/datei%1.txt").arg(i)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(100 * i + 1, 'a' + i));
  }
  const QString archive = dir.Path(QStringLiteral("test.zip"));
  QProcess zip;
  // Running zip inside "in" stores the bare file names without a directory prefix, which the name
  // comparison below expects. -X leaves out extra file attributes.
  zip.setWorkingDirectory(dir.Path(QStringLiteral("in")));
  zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-X"), archive, QStringLiteral("datei0.txt"),
                                    QStringLiteral("datei1.txt"), QStringLiteral("datei2.txt"), QStringLiteral("datei3.txt"),
                                    QStringLiteral("datei4.txt")});
  // Only completion within 60 seconds is asserted. A zip that fails shows up later as a parse or
  // name mismatch.
  ASSERT_TRUE(zip.waitForFinished(60000));
  QStringList archives{archive};
  const QString jar = QStringLiteral("/usr/share/maven-repo/javax/inject/javax.inject/debian/javax.inject-debian.jar");
  if (QFile::exists(jar)) archives << jar;
  for (const QString& path : archives) {
    SCOPED_TRACE(path.toStdString());
    TFile z("zip", path);
    EXPECT_TRUE(z.RootError().isEmpty()) << z.RootError().toStdString();
    // unzip -Z1 prints one entry name per line, in central directory order.
    const QStringList names = RunTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), path}).trimmed().split(u'\n');
    ASSERT_EQ(z.Int("central_directory.entries.size"), names.size());
    // The end-of-central-directory record must report the same count as the directory entries
    // actually read.
    ASSERT_EQ(z.Int("end_of_central_directory.body.entries"), names.size());
    for (int i = 0; i < names.size(); ++i) {
      const std::string e = "central_directory.entries[" + std::to_string(i) + "].body";
      EXPECT_EQ(z.Str(e + ".name"), names[i].toStdString());
      // zip writes the local headers in the directory's order.
      EXPECT_EQ(z.Str("sections[" + std::to_string(i) + "].body.name"), names[i].toStdString());
    }
    // Sizes as zipinfo lists them (the fourth column is the uncompressed size).
    const QStringList lines = RunTool(QStringLiteral("unzip"), {QStringLiteral("-Z"), QStringLiteral("-s"), path}).split(u'\n');
    int checked = 0;
    for (const QString& line : lines) {
      const QStringList cols = line.simplified().split(u' ');
      if (cols.size() < 9 || !(cols[0].startsWith(u'-') || cols[0].startsWith(u'd'))) continue;
      EXPECT_EQ(z.Int("central_directory.entries[" + std::to_string(checked) + "].body.uncompressed_size"), cols[3].toLongLong());
      ++checked;
    }
    // Every listed name must have had a size row.
    EXPECT_EQ(checked, names.size());
  }
}

TEST(Definitions, BmpAndGifAgainstIdentify) {
  if (!HaveTool("identify")) GTEST_SKIP() << "identify fehlt";
  TempDir dir;
  const QString bmp = dir.Path(QStringLiteral("bild.bmp"));
  // A 9×5 palette image with three colours, filled entirely with index 1, so palette entry 1 is
  // red.
  QImage indexed(9, 5, QImage::Format_Indexed8);
  indexed.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 255)});
  indexed.fill(1);
  ASSERT_TRUE(indexed.save(bmp));
  TFile b("bmp", bmp);
  EXPECT_TRUE(b.RootError().isEmpty()) << b.RootError().toStdString();
  // %z is requested so that three fields come back; only width and height are compared.
  const QStringList wh = RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h %z"), bmp}).split(u' ');
  ASSERT_EQ(wh.size(), 3);
  EXPECT_EQ(b.Int("header.width"), wh[0].toLongLong());
  EXPECT_EQ(b.Int("header.height"), wh[1].toLongLong());
  // A colours-used count of 0 means a full palette of 2^bits entries. For example, 8 bits per
  // pixel gives 1 << 8 = 256 entries.
  EXPECT_EQ(b.Int("palette.size"), b.Int("header.colours_used") ? b.Int("header.colours_used") : 1 << b.Int("header.bits_per_pixel"));
  EXPECT_EQ(b.Int("palette[1].red"), 255);
  // The size field stored in the header must equal the file's size on disk.
  EXPECT_EQ(b.Int("file_size"), QFileInfo(bmp).size());

  // A GIF made by hand: one pixel, a global table of two colours, a graphic control and a
  // comment extension, one image.
  const QByteArray gif = QByteArray::fromHex(
      "474946383961" "0100" "0100" "80" "00" "00" "000000" "ffffff"
      "21f9" "04" "01000000" "00"
      "21fe" "05" "68616c6c6f" "00"
      "2c" "0000" "0000" "0100" "0100" "00" "02" "02" "4401" "00" "3b");
  const QString gifPath = dir.Path(QStringLiteral("bild.gif"));
  QFile f(gifPath);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(gif);
  f.close();
  QStringList gifs{gifPath};
  if (QFile::exists(QStringLiteral("/usr/share/doc/libxslt1-dev/html/node.gif"))) gifs << QStringLiteral("/usr/share/doc/libxslt1-dev/html/node.gif");
  for (const QString& path : gifs) {
    SCOPED_TRACE(path.toStdString());
    TFile g("gif", path);
    EXPECT_TRUE(g.RootError().isEmpty()) << g.RootError().toStdString();
    // %W %H is the canvas size, which is what the screen fields describe. The "\n" ends each
    // frame's output, so taking the first line reads the first frame only.
    const QStringList size = RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%W %H\\n"), path}).split(u'\n').first().split(u' ');
    ASSERT_EQ(size.size(), 2);
    EXPECT_EQ(g.Int("screen.width"), size[0].toLongLong());
    EXPECT_EQ(g.Int("screen.height"), size[1].toLongLong());
    // Every GIF must end with a trailer block, whether generated or real.
    EXPECT_EQ(g.EnumLabel("blocks.last.kind"), "trailer");
  }
  TFile g("gif", gifPath);
  EXPECT_EQ(g.Int("global_colours.size"), 2);
  EXPECT_EQ(g.EnumLabel("blocks[0].body.label"), "graphic_control");
  EXPECT_EQ(g.EnumLabel("blocks[1].body.label"), "comment");
  // The comment's first sub-block, read as ASCII text.
  EXPECT_EQ(g.Str("blocks[1].body.data[0].bytes.to_s('ASCII')"), "hallo");
  EXPECT_EQ(g.Int("blocks[2].body.width"), 1);
  // Graphic control, comment, image and trailer make four blocks.
  EXPECT_EQ(g.Int("blocks.size"), 4);
}

TEST(Definitions, WavAgainstFile) {
  if (!HaveTool("file")) GTEST_SKIP() << "file fehlt";
  TempDir dir;
  const QString wav = dir.Path(QStringLiteral("ton.wav"));
  // 4001 raw zero bytes give the data chunk an odd length. That odd length is what the pad-byte
  // check at the end relies on.
  Python(QStringLiteral("import wave,sys\nw=wave.open(sys.argv[1],'wb');w.setnchannels(2);w.setsampwidth(2);"
                        "w.setframerate(22050);w.writeframes(bytes(4001));w.close()"),
         {wav});
  TFile w("wav", wav);
  EXPECT_TRUE(w.RootError().isEmpty()) << w.RootError().toStdString();
  const QString description = RunTool(QStringLiteral("file"), {QStringLiteral("-b"), wav});
  // file must describe the generated file with the same settings that were written, so the file is
  // known to be ordinary before the definition is checked.
  EXPECT_TRUE(description.contains(QStringLiteral("16 bit, stereo 22050 Hz"))) << description.toStdString();
  // The wave module writes the format chunk before the data chunk, so chunks[0] is the format
  // chunk.
  EXPECT_EQ(w.Int("chunks[0].data.channels"), 2);
  EXPECT_EQ(w.Int("chunks[0].data.sample_rate"), 22050);
  EXPECT_EQ(w.Int("chunks[0].data.bits_per_sample"), 16);
  EXPECT_EQ(w.EnumLabel("chunks[0].data.audio_format"), "pcm");
  EXPECT_EQ(w.Str("chunks[1].id"), "data");
  EXPECT_EQ(w.Int("chunks[1].length"), 4001);
  EXPECT_EQ(w.Int("chunks.size"), 2);  // no pad byte after the odd length at the very end
}

TEST(Definitions, MbrAndGptOfGeneratedDiskImages) {
  if (!HaveTool("file")) GTEST_SKIP() << "file fehlt";
  TempDir dir;
  const QString image = dir.Path(QStringLiteral("disk.img"));
  // A protective MBR, a GPT header in sector 1 and 128 entries from sector 2, two of them used.
  Python(QStringLiteral(
             "import struct,sys,uuid\n"
             "d=bytearray(512*40)\n"
             "d[446:462]=struct.pack('<B3sB3sII',0,b'\\0\\2\\0',0xee,b'\\xff\\xff\\xff',1,39)\n"
             "d[462:478]=struct.pack('<B3sB3sII',0x80,b'\\0\\0\\0',0x83,b'\\0\\0\\0',2048,4096)\n"
             "d[510:512]=b'\\x55\\xaa'\n"
             "h=struct.pack('<8sIIIIQQQQ16sQIII',b'EFI PART',0x10000,92,0,0,1,39,34,38,uuid.UUID(int=7).bytes_le,2,128,128,0)\n"
             "d[512:512+len(h)]=h\n"
             "for i,(f,l,n) in enumerate([(34,35,'EFI'),(36,38,'Daten')]):\n"
             " e=struct.pack('<16s16sQQQ72s',uuid.UUID(int=i+1).bytes_le,uuid.UUID(int=i+9).bytes_le,f,l,0,n.encode('utf-16-le'))\n"
             " d[1024+128*i:1024+128*i+128]=e\n"
             "open(sys.argv[1],'wb').write(d)\n"),
         {image});
  const QString description = RunTool(QStringLiteral("file"), {QStringLiteral("-b"), image});
  // file reads these values from the two packed MBR entries: type 0xee, and type 0x83 with the
  // 0x80 active flag, at 2048 for 4096 sectors.
  EXPECT_TRUE(description.contains(QStringLiteral("ID=0xee"))) << description.toStdString();
  EXPECT_TRUE(description.contains(QStringLiteral("ID=0x83, active"))) << description.toStdString();
  EXPECT_TRUE(description.contains(QStringLiteral("startsector 2048, 4096 sectors"))) << description.toStdString();
  TFile mbr("mbr", image);
  EXPECT_TRUE(mbr.RootError().isEmpty()) << mbr.RootError().toStdString();
  EXPECT_EQ(mbr.EnumLabel("partitions[0].kind"), "gpt_protective");
  EXPECT_EQ(mbr.EnumLabel("partitions[1].kind"), "linux");
  // These numbers lie beyond the 40-sector image. The definition still reports them as stored.
  EXPECT_EQ(mbr.Int("partitions[1].first_lba"), 2048);
  EXPECT_EQ(mbr.Int("partitions[1].sectors"), 4096);
  EXPECT_EQ(mbr.Int("partitions[1].bootable"), 1);

  // The header in sector 1 declares 128 entries of 128 bytes from LBA 2. That is 16384 bytes,
  // sectors 2 to 33, which ends just before the first usable LBA 34.
  TFile gpt("gpt", image);
  EXPECT_TRUE(gpt.RootError().isEmpty()) << gpt.RootError().toStdString();
  EXPECT_EQ(gpt.Int("header.entry_count"), 128);
  // Every declared entry is listed, used or not.
  EXPECT_EQ(gpt.Int("entries.size"), 128);
  EXPECT_EQ(gpt.Int("entries[1].first_lba"), 36);
  // The name is a fixed 72-byte UTF-16 field padded with zero bytes, so only its first five
  // characters are compared.
  EXPECT_EQ(gpt.Str("entries[1].name").substr(0, 5), "Daten");
  // Entry 2 was never written. It is all zero bytes and must count as unused.
  EXPECT_EQ(gpt.Int("entries[2].used"), 0);
}

}  // namespace
