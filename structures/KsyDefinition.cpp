/*
 * Turns the YAML tree of a .ksy (Kaitai Struct) format definition into a TKsyDefinition. TLoader
 * walks the tree recursively and builds one TKsyType per type, holding its seq fields, instances,
 * enums and parameters. The first real problem raises EKsyError with a line prefix, while
 * unsupported keys only add warnings. Loading runs in three steps that must stay in this order:
 * building the tree, binding user type references once every type exists, then binding enum names.
 * Lookups on the finished tree search outward through the Parent links, and the result is handed
 * out as const.
 */
#include "structures/KsyDefinition.h"

#include <QFile>
#include <QFileInfo>

#include <set>

#include "structures/KsyError.h"
#include "structures/KsyYaml.h"

namespace {

// The 4 MiB cap is checked before reading, so an oversized file is refused without being loaded.
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Every load error passes through here so that its message carries the node's line prefix; being
// noreturn lets value-returning helpers end with a call to it.
[[noreturn]] void Fail(const TKsyNode& n, const QString& message) { throw EKsyError(KsyLinePrefix(n.Line) + message); }

class TLoader {
public:
  explicit TLoader(TKsyDefinition& d) : Def(d) {}

  void Load(const TKsyNode& root) {
    if (!root.IsMap()) Fail(root, QStringLiteral("Eine Definition muss eine Zuordnung mit „meta“ und „seq“ sein."));
    Def.Root.Line = root.Line;
    LoadType(root, Def.Root, true);
    // A meta id replaces the placeholder root name "root", so type paths may begin with the id,
    // since FindType lets the root match its own name.
    if (!Def.Id.empty()) Def.Root.Name = Def.Id;
    Resolve(Def.Root);
  }

private:
  void Unknown(const std::string& key, const TKsyNode& n) {
    // Keys beginning with "-" are private extensions that every reader skips.
    if (!key.empty() && key[0] == '-') return;
    // Reported makes each unsupported key warn only once per definition, however many types use
    // it.
    if (!Reported.insert(key).second) return;
    Def.Warnings << KsyLinePrefix(n.Line) + QStringLiteral("Der Schlüssel „%1“ wird nicht unterstützt und übergangen.").arg(Q(key));
  }

  static const std::string& Scalar(const TKsyNode& n, const char* what) {
    if (!n.IsScalar()) Fail(n, QStringLiteral("„%1“ muss ein einfacher Wert sein.").arg(QString::fromLatin1(what)));
    return n.Scalar;
  }

  static TKsyExpr Expr(const TKsyNode& n, const char* what) {
    try {
      return TKsyExpr(Scalar(n, what));
    } catch (const EKsyError& e) {
      // EKsyBudget errors are passed on as they are; all other parse errors are reported again at
      // this node's line.
      if (dynamic_cast<const EKsyBudget*>(&e)) throw;
      Fail(n, e.Message());
    }
  }

  static bool Bool(const TKsyNode& n, const char* what) {
    const std::string& s = Scalar(n, what);
    if (s == "true") return true;
    if (s == "false") return false;
    Fail(n, QStringLiteral("„%1“ muss true oder false sein.").arg(QString::fromLatin1(what)));
  }

  static TKsyEndian Endian(const TKsyNode& n) {
    const std::string& s = Scalar(n, "endian");
    // 0 means little and 1 big endian; ParseTypeName also uses -1 for a type without byte order.
    if (s == "le") return 0;
    if (s == "be") return 1;
    Fail(n, QStringLiteral("„endian“ muss le oder be sein, nicht „%1“.").arg(Q(s)));
  }

  // Worked cases: "abc_1" is valid, while "1abc", "Abc" and an empty or 101-character id are not.
  static bool ValidId(const std::string& id) {
    if (id.empty() || id.size() > 100) return false;
    for (char c : id)
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return !(id[0] >= '0' && id[0] <= '9');
  }

  void LoadMeta(const TKsyNode& n, TKsyType& t, bool root) {
    if (!n.IsMap()) Fail(n, QStringLiteral("„meta“ muss eine Zuordnung sein."));
    for (const auto& [key, v] : n.Map) {
      if (key == "endian") {
        // An endian map chooses the byte order at run time. The key "_" becomes an empty
        // expression, the default case, and a case key that does not parse is reported at its
        // value's line.
        if (v.IsMap()) {
          const TKsyNode* on = v.Find("switch-on");
          const TKsyNode* cases = v.Find("cases");
          if (!on || !cases || !cases->IsMap()) Fail(v, QStringLiteral("„endian“ braucht „switch-on“ und „cases“."));
          t.EndianSwitch = Expr(*on, "switch-on");
          for (const auto& [ck, cv] : cases->Map) {
            try {
              t.EndianCases.emplace_back(ck == "_" ? TKsyExpr() : TKsyExpr(ck), Endian(cv));
            } catch (const EKsyError& e) {
              Fail(cv, e.Message());
            }
          }
        } else {
          t.Endian = Endian(v);
        }
      } else if (key == "bit-endian") {
        t.BitLittleEndian = Endian(v) == 0;
      } else if (key == "encoding") {
        t.Encoding = Scalar(v, "encoding");
        bool known = false;
        // The decoder is called on empty bytes only to learn whether the encoding is known; an
        // unknown one only adds a warning.
        KsyDecodeText(std::string(), t.Encoding, &known);
        if (!known)
          Def.Warnings << KsyLinePrefix(v.Line) + QStringLiteral("Die Zeichenkodierung „%1“ ist unbekannt; die Bytes werden als ISO-8859-1 gelesen.").arg(Q(t.Encoding));
      } else if (root && key == "id") {
        Def.Id = Scalar(v, "id");
      } else if (root && key == "title") {
        Def.Title = Scalar(v, "title");
      } else if (root && key == "file-extension") {
        auto add = [&](const TKsyNode& e) {
          std::string ext = Scalar(e, "file-extension");
          // Extensions are lower-cased and lose one leading dot, so ".BIN" becomes "bin"; an empty
          // result is skipped.
          for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
          if (!ext.empty()) Def.FileExtensions.push_back(ext);
        };
        if (v.IsList()) for (const auto& e : v.Items) add(e);
        else add(v);
      } else if (key == "license" || key == "ks-version" || key == "application" || key == "xref" || key == "tags" ||
                 key == "ks-debug" || key == "ks-opaque-types" || key == "doc" || key == "doc-ref") {
        // Descriptive only.
      } else {
        Unknown(key, v);
      }
    }
  }

  void LoadType(const TKsyNode& n, TKsyType& t, bool root) {
    if (!n.IsMap()) Fail(n, QStringLiteral("Der Typ „%1“ muss eine Zuordnung sein.").arg(Q(t.Name)));
    // Types counts across the whole definition, which bounds the work a very large definition can
    // cause.
    if (++Types > 10000) Fail(n, QStringLiteral("Die Definition hat zu viele Typen."));
    // Nested types and enums first, so that the fields can be checked against them afterwards.
    for (const auto& [key, v] : n.Map) {
      if (key == "meta") LoadMeta(v, t, root);
      else if (key == "types") {
        if (!v.IsMap()) Fail(v, QStringLiteral("„types“ muss eine Zuordnung sein."));
        for (const auto& [name, body] : v.Map) {
          if (!ValidId(name)) Fail(body, QStringLiteral("„%1“ ist kein gültiger Typname.").arg(Q(name)));
          auto sub = std::make_unique<TKsyType>();
          sub->Name = name;
          sub->Line = body.Line;
          // sub lives on the heap, so moving its pointer into t.Types keeps the Parent links of
          // its own children valid.
          sub->Parent = &t;
          LoadType(body, *sub, false);
          t.Types.push_back(std::move(sub));
        }
      } else if (key == "enums") {
        if (!v.IsMap()) Fail(v, QStringLiteral("„enums“ muss eine Zuordnung sein."));
        for (const auto& [name, body] : v.Map) t.Enums.push_back(LoadEnum(name, body));
      } else if (key == "params") {
        if (!v.IsList()) Fail(v, QStringLiteral("„params“ muss eine Liste sein."));
        for (const auto& p : v.Items) {
          const TKsyNode* id = p.IsMap() ? p.Find("id") : nullptr;
          if (!id) Fail(p, QStringLiteral("Ein Parameter braucht eine „id“."));
          t.Params.push_back(Scalar(*id, "id"));
        }
      }
    }
    // Second pass: seq and instances can now be checked against the types and enums loaded above.
    // First-pass keys are skipped here, and anything else warns.
    for (const auto& [key, v] : n.Map) {
      if (key == "seq") {
        // "seq:" with no value means an empty sequence.
        if (v.Kind == TKsyNode::nkNull) continue;
        if (!v.IsList()) Fail(v, QStringLiteral("„seq“ muss eine Liste sein."));
        for (const auto& a : v.Items) t.Seq.push_back(LoadAttr(a, std::string(), false));
      } else if (key == "instances") {
        if (!v.IsMap()) Fail(v, QStringLiteral("„instances“ muss eine Zuordnung sein."));
        for (const auto& [name, body] : v.Map) t.Instances.push_back(LoadAttr(body, name, true));
      } else if (key == "meta" || key == "types" || key == "enums" || key == "params" || key == "doc" || key == "doc-ref") {
      } else {
        Unknown(key, v);
      }
    }
    // Only seq ids are compared here, and the error names the later duplicate. Empty ids, as on
    // contents-only fields, may repeat.
    for (size_t i = 0; i < t.Seq.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        if (!t.Seq[i].Id.empty() && t.Seq[i].Id == t.Seq[j].Id)
          throw EKsyError(KsyLinePrefix(t.Seq[i].Line) + QStringLiteral("Der Name „%1“ kommt zweimal vor.").arg(Q(t.Seq[i].Id)));
  }

  std::unique_ptr<TKsyEnum> LoadEnum(const std::string& name, const TKsyNode& n) {
    if (!n.IsMap()) Fail(n, QStringLiteral("Die Aufzählung „%1“ muss eine Zuordnung sein.").arg(Q(name)));
    auto e = std::make_unique<TKsyEnum>();
    e->Name = name;
    // Each key must be a constant integer: the scope below throws on any name. The label is either
    // the value itself or the id of a map. A later entry with the same number or label overwrites
    // the earlier one. Example: "0x10: foo" sets Labels[16] = "foo".
    for (const auto& [key, v] : n.Map) {
      int64_t value;
      try {
        TKsyExpr x(key);
        struct TNoNames : TKsyScope {
          TKsyValue Lookup(const std::string&) override { throw EKsyError(QStringLiteral("Ein Name ist hier nicht erlaubt.")); }
          TKsyValue EnumValue(const std::vector<std::string>&) override { return Lookup(std::string()); }
        } none;
        value = x.EvaluateInt(none);
      } catch (const EKsyError&) {
        Fail(v, QStringLiteral("„%1“ ist kein Zahlenwert der Aufzählung „%2“.").arg(Q(key), Q(name)));
      }
      const TKsyNode* label = &v;
      if (v.IsMap()) {
        label = v.Find("id");
        if (!label) Fail(v, QStringLiteral("Ein Wert der Aufzählung „%1“ braucht eine „id“.").arg(Q(name)));
      }
      const std::string& text = Scalar(*label, "id");
      e->Labels[value] = text;
      e->Values[text] = value;
    }
    return e;
  }

  TKsyTypeRef ParseTypeName(const TKsyNode& n, const std::string& text) {
    TKsyTypeRef r;
    r.Text = text;
    std::string s = text;
    // Endian suffix of numbers and bit fields.
    auto endianSuffix = [&](std::string& base) {
      if (base.size() > 2 && (base.ends_with("le") || base.ends_with("be"))) {
        r.Endian = base.ends_with("be") ? 1 : 0;
        base.resize(base.size() - 2);
      }
    };
    if (s == "str") { r.Kind = kkStr; return r; }
    if (s == "strz") { r.Kind = kkStrz; return r; }
    // Worked cases: "u4be" is unsigned, width 4, endian 1; "b12" is a 12-bit field; "f2" fails as
    // unknown; "u4x" is not all digits after the letter and falls through to a user type.
    if (s.size() >= 2 && (s[0] == 'u' || s[0] == 's' || s[0] == 'f' || s[0] == 'b') && std::isdigit(static_cast<unsigned char>(s[1]))) {
      std::string base = s;
      endianSuffix(base);
      int width = 0;
      bool digits = true;
      for (size_t i = 1; i < base.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(base[i]))) { digits = false; break; }
        width = width * 10 + (base[i] - '0');
        // Accumulation stops past 1000 so a long digit run cannot overflow; such a width then
        // fails the checks below.
        if (width > 1000) break;
      }
      if (digits) {
        if (base[0] == 'b') {
          if (width < 1 || width > 64) Fail(n, QStringLiteral("Bitfelder haben 1 bis 64 Bits, nicht „%1“.").arg(Q(text)));
          r.Kind = kkBits;
          r.Width = width;
          return r;
        }
        const bool ok = base[0] == 'f' ? (width == 4 || width == 8) : (width == 1 || width == 2 || width == 4 || width == 8);
        if (!ok) Fail(n, QStringLiteral("Der Typ „%1“ ist unbekannt.").arg(Q(text)));
        r.Kind = base[0] == 'u' ? kkUnsigned : base[0] == 's' ? kkSigned : kkFloat;
        r.Width = width;
        // One-byte numbers have no byte order, so "u1le" also ends with Endian -1.
        if (width == 1) r.Endian = -1;
        return r;
      }
    }
    // A user type, perhaps with a path and arguments: name::sub(arg, arg).
    r.Kind = kkUser;
    r.Endian = -1;
    const size_t paren = s.find('(');
    std::string name = s.substr(0, paren);
    if (paren != std::string::npos) {
      if (s.back() != ')') Fail(n, QStringLiteral("Die Argumente von „%1“ sind nicht abgeschlossen.").arg(Q(text)));
      // The arguments are parsed as one list expression and split at its top-level commas.
      const std::string inner = s.substr(paren + 1, s.size() - paren - 2);
      int depth = 0;
      size_t from = 0;
      char quote = 0;
      for (size_t i = 0; i <= inner.size(); ++i) {
        // An imagined comma after the last character flushes the final argument.
        const char c = i < inner.size() ? inner[i] : ',';
        // Inside quotes, brackets and commas are ignored until the same quote character appears
        // again.
        if (quote) { if (c == quote) quote = 0; continue; }
        if (c == '\'' || c == '"') quote = c;
        else if (c == '(' || c == '[') ++depth;
        else if (c == ')' || c == ']') --depth;
        else if (c == ',' && depth == 0) {
          const std::string arg = inner.substr(from, i - from);
          // A blank piece is dropped only at the end, so "t()" has no arguments, while a blank
          // piece followed by a comma still goes to the expression parser. Example: "t(1, (2,3),
          // 'a,b')" gives three arguments.
          if (arg.find_first_not_of(" \t") != std::string::npos || i < inner.size()) {
            try {
              r.Args.emplace_back(arg);
            } catch (const EKsyError& e) {
              Fail(n, e.Message());
            }
          }
          from = i + 1;
        }
      }
    }
    return r;
  }

  TKsyTypeRef LoadTypeRef(const TKsyNode& n) {
    if (n.IsMap()) {
      TKsyTypeRef r;
      r.Kind = kkSwitch;
      const TKsyNode* on = n.Find("switch-on");
      const TKsyNode* cases = n.Find("cases");
      if (!on || !cases || !cases->IsMap()) Fail(n, QStringLiteral("„type“ braucht „switch-on“ und „cases“."));
      r.SwitchOn = Expr(*on, "switch-on");
      r.Text = "switch";
      for (const auto& [key, v] : cases->Map) {
        // DefaultCase holds the index of the "_" case, whose key stays an empty expression.
        if (key == "_") r.DefaultCase = static_cast<int>(r.Cases.size());
        TKsyExpr k;
        if (key != "_") {
          try {
            k = TKsyExpr(key);
          } catch (const EKsyError& e) {
            Fail(v, e.Message());
          }
        }
        r.Cases.push_back(TKsyCase{std::move(k), TKsyTypeRef()});
      }
      // Case types are parsed only after every case key has been parsed; both loops walk the same
      // map in the same order, so index i matches.
      size_t i = 0;
      for (const auto& [key, v] : cases->Map) {
        r.Cases[i].Type = ParseTypeName(v, Scalar(v, "cases"));
        ++i;
      }
      return r;
    }
    return ParseTypeName(n, Scalar(n, "type"));
  }

  static std::string ContentsBytes(const TKsyNode& n) {
    auto item = [](const TKsyNode& i) -> std::string {
      const std::string& s = Scalar(i, "contents");
      // An unquoted item starting with a digit is a byte number, and anything else is used as
      // text. For example, ["AB", 1] gives "AB" followed by the byte 1.
      if (!i.Quoted && !s.empty() && std::isdigit(static_cast<unsigned char>(s[0]))) {
        try {
          struct TNoNames : TKsyScope {
            TKsyValue Lookup(const std::string&) override { throw EKsyError(QString()); }
            TKsyValue EnumValue(const std::vector<std::string>&) override { throw EKsyError(QString()); }
          } none;
          const int64_t v = TKsyExpr(s).EvaluateInt(none);
          if (v < 0 || v > 255) Fail(i, QStringLiteral("„contents“ erlaubt nur Bytes von 0 bis 255."));
          return std::string(1, static_cast<char>(v));
        } catch (const EKsyError& e) {
          // An error with text, including the range error just above, is passed on. An empty one
          // comes from the scope when a name is found, and the item then counts as text.
          if (!e.Message().isEmpty()) throw;
        }
      }
      return s;
    };
    if (n.IsList()) {
      std::string out;
      for (const auto& i : n.Items) out += item(i);
      return out;
    }
    return item(n);
  }

  TKsyAttr LoadAttr(const TKsyNode& n, const std::string& instanceId, bool instance) {
    if (!n.IsMap()) Fail(n, QStringLiteral("Ein Feld muss eine Zuordnung sein."));
    if (++Attrs > 100000) Fail(n, QStringLiteral("Die Definition hat zu viele Felder."));
    TKsyAttr a;
    a.Line = n.Line;
    a.Instance = instance;
    // An instance takes its id from its map key; an "id" key inside an instance reaches Unknown
    // and warns.
    a.Id = instanceId;
    bool hasType = false;
    const TKsyNode* enumNode = nullptr;
    for (const auto& [key, v] : n.Map) {
      if (key == "id" && !instance) a.Id = Scalar(v, "id");
      else if (key == "type") { a.Type = LoadTypeRef(v); hasType = true; }
      else if (key == "size") a.Size = Expr(v, "size");
      else if (key == "size-eos") a.SizeEos = Bool(v, "size-eos");
      else if (key == "contents") a.Contents = ContentsBytes(v);
      else if (key == "repeat") {
        const std::string& r = Scalar(v, "repeat");
        if (r == "expr") a.Repeat = krExpr;
        else if (r == "eos") a.Repeat = krEos;
        else if (r == "until") a.Repeat = krUntil;
        else Fail(v, QStringLiteral("„repeat“ muss expr, eos oder until sein, nicht „%1“.").arg(Q(r)));
      } else if (key == "repeat-expr" || key == "repeat-until") a.RepeatExpr = Expr(v, key.c_str());
      else if (key == "if") a.If = Expr(v, "if");
      else if (key == "enum") enumNode = &v;
      else if (key == "encoding") a.Encoding = Scalar(v, "encoding");
      else if (key == "terminator") {
        const TKsyExpr t = Expr(v, "terminator");
        struct TNoNames : TKsyScope {
          TKsyValue Lookup(const std::string&) override { throw EKsyError(QStringLiteral("kein Name erlaubt")); }
          TKsyValue EnumValue(const std::vector<std::string>&) override { return Lookup(std::string()); }
        } none;
        try {
          // The terminator must be a constant from 0 to 255; names are rejected by the scope
          // above.
          a.Terminator = static_cast<int>(t.EvaluateInt(none));
        } catch (const EKsyError& e) {
          Fail(v, e.Message());
        }
        if (a.Terminator < 0 || a.Terminator > 255) Fail(v, QStringLiteral("„terminator“ muss ein Byte sein."));
      } else if (key == "include") a.Include = Bool(v, "include");
      else if (key == "consume") a.Consume = Bool(v, "consume");
      else if (key == "pos" && instance) a.Pos = Expr(v, "pos");
      else if (key == "value" && instance) a.Value = Expr(v, "value");
      else if (key == "doc" || key == "doc-ref") {
      } else Unknown(key, v);
    }
    // Only a contents field may go without an id, as for a magic signature.
    if (!instance && a.Id.empty() && !a.Contents) Fail(n, QStringLiteral("Dem Feld fehlt „id“."));
    if (!a.Id.empty() && !ValidId(a.Id)) Fail(n, QStringLiteral("„%1“ ist kein gültiger Feldname.").arg(Q(a.Id)));
    if ((a.Repeat == krExpr || a.Repeat == krUntil) && a.RepeatExpr.Empty())
      Fail(n, QStringLiteral("Zu „repeat: %1“ fehlt „repeat-%1“.").arg(a.Repeat == krExpr ? QStringLiteral("expr") : QStringLiteral("until")));
    // strz means a zero terminator unless one was given.
    if (a.Type.Kind == kkStrz && a.Terminator < 0) a.Terminator = 0;
    if (a.Type.Kind == kkStr && !a.Size && !a.SizeEos && a.Terminator < 0)
      Fail(n, QStringLiteral("Ein Feld vom Typ str braucht „size“, „size-eos“ oder „terminator“."));
    // An instance must be able to get its value somehow: from value, pos, type or size.
    if (instance && !a.Value && !a.Pos && !hasType && !a.Size)
      Fail(n, QStringLiteral("Die Instanz „%1“ braucht „value“ oder „pos“.").arg(Q(a.Id)));
    if (a.Contents && hasType) Fail(n, QStringLiteral("„contents“ und „type“ schließen einander aus."));
    if (enumNode) {
      if (a.Type.Kind != kkUnsigned && a.Type.Kind != kkSigned && a.Type.Kind != kkBits && !a.Value)
        Fail(*enumNode, QStringLiteral("„enum“ passt nur zu ganzen Zahlen."));
      a.EnumName = Scalar(*enumNode, "enum");
    }
    // A primitive of known width, or bytes of a literal size, take a size known beforehand.
    if (!a.Size && !a.SizeEos && (a.Type.Kind == kkUnsigned || a.Type.Kind == kkSigned || a.Type.Kind == kkFloat))
      a.FixedSize = a.Type.Width;
    else if (a.Contents && !a.Size)
      a.FixedSize = static_cast<int64_t>(a.Contents->size());
    else if (a.Size && a.Type.Kind != kkUser && a.Type.Kind != kkSwitch && a.Terminator < 0) {
      struct TNoNames : TKsyScope {
        TKsyValue Lookup(const std::string&) override { throw EKsyError(QString()); }
        TKsyValue EnumValue(const std::vector<std::string>&) override { throw EKsyError(QString()); }
      } none;
      try {
        const int64_t s = a.Size->EvaluateInt(none);
        if (s >= 0) a.FixedSize = s;
      } catch (const EKsyError&) {
      }
    }
    return a;
  }

  // The attributes are copied into their vectors after loading, so names are resolved by a
  // walk over the finished tree instead of by the addresses seen while loading.
  void Resolve(TKsyType& t) {
    // Each type resolves its own fields' references, case types included, starting from itself,
    // then recurses into its nested types.
    for (auto* list : {&t.Seq, &t.Instances})
      for (TKsyAttr& a : *list) {
        ResolveRef(t, a.Type, a.Line);
        for (auto& c : a.Type.Cases) ResolveRef(t, c.Type, a.Line);
      }
    for (auto& sub : t.Types) Resolve(*sub);
  }

  void ResolveRef(const TKsyType& t, TKsyTypeRef& r, int line) {
    if (r.Kind != kkUser) return;
    // Only the text before "(" names the type: "a::b(1)" gives the path ["a", "b"].
    std::string name = r.Text.substr(0, r.Text.find('('));
    std::vector<std::string> path;
    for (size_t from = 0;;) {
      const size_t at = name.find("::", from);
      path.push_back(name.substr(from, at == std::string::npos ? std::string::npos : at - from));
      if (at == std::string::npos) break;
      from = at + 2;
    }
    r.User = t.FindType(path);
    if (!r.User) throw EKsyError(KsyLinePrefix(line) + QStringLiteral("Der Typ „%1“ ist nicht definiert.").arg(Q(name)));
    // The argument count must equal the parameter count of the resolved type.
    if (r.Args.size() != r.User->Params.size())
      throw EKsyError(KsyLinePrefix(line) + QStringLiteral("Der Typ „%1“ erwartet %2 Argumente, nicht %3.")
                                               .arg(Q(name)).arg(r.User->Params.size()).arg(r.Args.size()));
  }

public:
  // Public because LoadKsyDefinition calls it after Load; it walks the tree the same way as
  // Resolve, but for enum names.
  void ResolveEnums(TKsyType& t) {
    for (auto* list : {&t.Seq, &t.Instances})
      for (TKsyAttr& a : *list) {
        if (a.EnumName.empty()) continue;
        std::vector<std::string> path;
        for (size_t from = 0;;) {
          const size_t at = a.EnumName.find("::", from);
          path.push_back(a.EnumName.substr(from, at == std::string::npos ? std::string::npos : at - from));
          if (at == std::string::npos) break;
          from = at + 2;
        }
        a.Enum = t.FindEnum(path);
        if (!a.Enum)
          throw EKsyError(KsyLinePrefix(a.Line) + QStringLiteral("Die Aufzählung „%1“ ist nicht definiert.").arg(Q(a.EnumName)));
      }
    for (auto& sub : t.Types) ResolveEnums(*sub);
  }

private:
  TKsyDefinition& Def;
  std::set<std::string> Reported;
  int Types = 0;
  int Attrs = 0;
};

}  // namespace

const TKsyType* TKsyType::FindType(const std::vector<std::string>& Path) const {
  if (Path.empty()) return nullptr;
  // The first name is looked for in each scope, from this type outward. If a scope has it but the
  // rest of the path fails there, the search goes on in the next scope out.
  for (const TKsyType* scope = this; scope; scope = scope->Parent) {
    const TKsyType* found = nullptr;
    // Only the root, which has no Parent, can match its own name, so "<root id>::t" works from
    // anywhere.
    if (!scope->Parent && scope->Name == Path[0]) found = scope;
    for (const auto& sub : scope->Types)
      if (sub->Name == Path[0]) found = sub.get();
    if (!found) continue;
    for (size_t i = 1; i < Path.size() && found; ++i) {
      const TKsyType* next = nullptr;
      for (const auto& sub : found->Types)
        if (sub->Name == Path[i]) next = sub.get();
      found = next;
    }
    if (found) return found;
  }
  return nullptr;
}

const TKsyEnum* TKsyType::FindEnum(const std::vector<std::string>& Path) const {
  if (Path.empty()) return nullptr;
  for (const TKsyType* scope = this; scope; scope = scope->Parent) {
    const TKsyType* owner = scope;
    // For a qualified name the prefix is found with FindType, which itself searches outward. The
    // first scope whose prefix resolves decides: if the enum is not there, the lookup ends with
    // nullptr.
    if (Path.size() > 1) {
      owner = scope->FindType(std::vector<std::string>(Path.begin(), Path.end() - 1));
      if (!owner) continue;
    }
    for (const auto& e : owner->Enums)
      if (e->Name == Path.back()) return e.get();
    if (Path.size() > 1) return nullptr;
  }
  return nullptr;
}

// Returns the first match, or -1 when there is none.
int TKsyType::SeqIndex(const std::string& Id) const {
  for (size_t i = 0; i < Seq.size(); ++i)
    if (Seq[i].Id == Id) return static_cast<int>(i);
  return -1;
}

int TKsyType::InstanceIndex(const std::string& Id) const {
  for (size_t i = 0; i < Instances.size(); ++i)
    if (Instances[i].Id == Id) return static_cast<int>(i);
  return -1;
}

int TKsyType::ParamIndex(const std::string& Id) const {
  for (size_t i = 0; i < Params.size(); ++i)
    if (Params[i] == Id) return static_cast<int>(i);
  return -1;
}

const std::string& TKsyType::EffectiveEncoding() const {
  // The nearest encoding from this type up to the root, else UTF-8. The reference points into the
  // type or to a static, so it lives as long as the definition.
  static const std::string utf8 = "UTF-8";
  for (const TKsyType* t = this; t; t = t->Parent)
    if (!t->Encoding.empty()) return t->Encoding;
  return utf8;
}

std::string TKsyDefinition::Magic() const {
  if (Root.Seq.empty()) return std::string();
  const TKsyAttr& a = Root.Seq.front();
  // The first seq field's contents count as magic only when they do not depend on an if; otherwise
  // the result is empty.
  return a.Contents && !a.If ? *a.Contents : std::string();
}

QString TKsyDefinition::DisplayName() const {
  if (!Title.empty()) return QString::fromStdString(Title);
  if (!Id.empty()) return QString::fromStdString(Id);
  // The file name without its last extension: "a.b.ksy" gives "a.b".
  return QFileInfo(FileName).completeBaseName();
}

std::shared_ptr<const TKsyDefinition> LoadKsyDefinition(const std::string& Text, const QString& FileName) {
  auto def = std::make_shared<TKsyDefinition>();
  def->FileName = FileName;
  def->Root.Name = "root";
  const TKsyNode root = LoadYaml(Text);
  TLoader loader(*def);
  loader.Load(root);
  // Enums are bound only after Load, which has already resolved the type references.
  loader.ResolveEnums(def->Root);
  return def;
}

std::shared_ptr<const TKsyDefinition> LoadKsyDefinitionFile(const QString& Path) {
  QFile f(Path);
  if (!f.open(QIODevice::ReadOnly))
    throw EKsyError(QStringLiteral("Die Definition „%1“ lässt sich nicht lesen: %2").arg(Path, f.errorString()));
  // The size is checked before readAll, so an oversized file is never read into memory.
  if (f.size() > kMaxFileSize)
    throw EKsyError(QStringLiteral("Die Definition „%1“ ist zu groß.").arg(Path));
  const QByteArray text = f.readAll();
  try {
    return LoadKsyDefinition(text.toStdString(), Path);
  } catch (const EKsyError& e) {
    // The message is prefixed with the file's name without its folder; the thrown object is a
    // plain EKsyError.
    throw EKsyError(QStringLiteral("%1: %2").arg(QFileInfo(Path).fileName(), e.Message()));
  }
}
