// A structure definition (the declarative format of Kaitai Struct, a subset of it): types with
// their sequence of fields, instances, enums and nested types, loaded from YAML text.
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "structures/KsyExpr.h"

struct TKsyType;

struct TKsyEnum {
  std::string Name;
  std::map<int64_t, std::string> Labels;
  std::map<std::string, int64_t> Values;
};

enum TKsyKind : uint8_t {
  kkBytes,   // no type: raw bytes
  kkUnsigned, kkSigned, kkFloat,
  kkBits,    // b1..b64
  kkStr, kkStrz,
  kkUser,
  kkSwitch
};

// -1: not given here (inherited); 0: little endian; 1: big endian.
using TKsyEndian = int8_t;

struct TKsyCase;

struct TKsyTypeRef {
  TKsyKind Kind = kkBytes;
  int Width = 0;                 // bytes of an integer or float, bits of a bit field
  TKsyEndian Endian = -1;
  std::string Text;              // as written, for the type column
  const TKsyType* User = nullptr;
  std::vector<TKsyExpr> Args;    // a parametrised type's arguments
  // switch-on
  TKsyExpr SwitchOn;
  // A pair would need TKsyTypeRef complete here; a vector of a declared struct does not.
  std::vector<TKsyCase> Cases;
  int DefaultCase = -1;          // index into Cases of "_"
};

struct TKsyCase {
  TKsyExpr Match;
  TKsyTypeRef Type;
};

enum TKsyRepeat : uint8_t { krNone, krExpr, krEos, krUntil };

struct TKsyAttr {
  std::string Id;
  int Line = 0;
  bool Instance = false;
  TKsyTypeRef Type;
  std::optional<TKsyExpr> Size;
  bool SizeEos = false;
  std::optional<std::string> Contents;
  TKsyRepeat Repeat = krNone;
  TKsyExpr RepeatExpr;           // count or until-condition
  std::optional<TKsyExpr> If;
  const TKsyEnum* Enum = nullptr;
  std::string EnumName;
  std::string Encoding;
  int Terminator = -1;           // strz: 0
  bool Include = false, Consume = true;
  std::optional<TKsyExpr> Pos;   // instances
  std::optional<TKsyExpr> Value;
  // Fixed number of bytes when known without looking at the data (-1 otherwise).
  int64_t FixedSize = -1;
};

struct TKsyType {
  std::string Name;
  int Line = 0;
  const TKsyType* Parent = nullptr;
  std::vector<TKsyAttr> Seq;
  std::vector<TKsyAttr> Instances;
  std::vector<std::unique_ptr<TKsyType>> Types;
  std::vector<std::unique_ptr<TKsyEnum>> Enums;
  std::vector<std::string> Params;
  TKsyEndian Endian = -1;        // -1: inherited from the enclosing type
  TKsyExpr EndianSwitch;         // meta/endian: switch-on
  std::vector<std::pair<TKsyExpr, TKsyEndian>> EndianCases;
  bool BitLittleEndian = false;
  std::string Encoding;          // empty: inherited

  const TKsyType* FindType(const std::vector<std::string>& Path) const;
  const TKsyEnum* FindEnum(const std::vector<std::string>& Path) const;
  int SeqIndex(const std::string& Id) const;
  int InstanceIndex(const std::string& Id) const;
  int ParamIndex(const std::string& Id) const;
  const std::string& EffectiveEncoding() const;
};

struct TKsyDefinition {
  TKsyType Root;
  std::string Id, Title;
  std::vector<std::string> FileExtensions;  // lower case, without dot
  QString FileName;
  // Keys this program does not know, each named once; they were skipped.
  QStringList Warnings;

  // The bytes the data must start with: the contents of the first field, when it has some.
  std::string Magic() const;
  QString DisplayName() const;
};

// Loads a definition from its YAML text. Raises EKsyError with a German message naming the
// line for a definition that cannot be used.
std::shared_ptr<const TKsyDefinition> LoadKsyDefinition(const std::string& Text, const QString& FileName = QString());
std::shared_ptr<const TKsyDefinition> LoadKsyDefinitionFile(const QString& Path);
