/*
 * Turns YAML text into the program's own TKsyNode tree through yaml-cpp, keeping each node's kind,
 * scalar text, quoting and 1-based line. LoadYaml parses first, then one TConverter walks the
 * result recursively, counting nodes over the whole walk and limiting nesting depth. This way,
 * aliases that repeat one subtree many times cannot inflate the copy. Each failure, whether a
 * yaml-cpp exception, too many nodes, too deep a nesting or a non-scalar key, becomes an EKsyError
 * with a German message that names the line when it is known.
 */
#include "structures/KsyYaml.h"

#include <yaml-cpp/yaml.h>

#include "structures/KsyError.h"

namespace {

constexpr int kMaxDepth = 64;
// Aliases may share one subtree many times over; the copy we make must stay small.
constexpr int kMaxNodes = 200000;

struct TConverter {
  int Nodes = 0;

  TKsyNode Convert(const YAML::Node& n, int depth) {
    TKsyNode out;
    // yaml-cpp counts lines from 0 and gives a negative line when there is no position; that case
    // becomes 0, which KsyLinePrefix turns into no prefix.
    out.Line = n.Mark().line >= 0 ? n.Mark().line + 1 : 0;
    // The count runs across the whole conversion, so with kMaxNodes at 200000 the 200001st node
    // throws, even when it is a repeated alias subtree.
    if (++Nodes > kMaxNodes)
      throw EKsyError(KsyLinePrefix(out.Line) + QStringLiteral("Die Definition ist zu groß (mehr als %1 Knoten).").arg(kMaxNodes));
    // The root is depth 0, so a node at depth 65 throws.
    if (depth > kMaxDepth)
      throw EKsyError(KsyLinePrefix(out.Line) + QStringLiteral("Die Definition ist zu tief verschachtelt."));
    switch (n.Type()) {
      case YAML::NodeType::Scalar:
        out.Kind = TKsyNode::nkScalar;
        out.Scalar = n.Scalar();
        // yaml-cpp marks plain scalars with "?" and quoted ones with "!".
        out.Quoted = n.Tag() == "!";
        break;
      case YAML::NodeType::Sequence:
        out.Kind = TKsyNode::nkList;
        for (const auto& item : n) out.Items.push_back(Convert(item, depth + 1));
        break;
      case YAML::NodeType::Map:
        out.Kind = TKsyNode::nkMap;
        for (const auto& kv : n) {
          // TKsyNodeEntry keeps its key as a plain string, so keys that are lists or maps cannot
          // be stored.
          if (!kv.first.IsScalar())
            throw EKsyError(KsyLinePrefix(out.Line) + QStringLiteral("Ein Schlüssel muss ein einfacher Wert sein."));
          out.Map.push_back(TKsyNodeEntry{kv.first.Scalar(), Convert(kv.second, depth + 1)});
        }
        break;
      // Null and undefined nodes both end here.
      default:
        out.Kind = TKsyNode::nkNull;
        break;
    }
    return out;
  }
};

}  // namespace

QString KsyLinePrefix(int Line) { return Line > 0 ? QStringLiteral("Zeile %1: ").arg(Line) : QString(); }

// Searches linearly in written order, so the first matching key wins. A node that is not a map has
// an empty Map and always yields nullptr.
const TKsyNode* TKsyNode::Find(const std::string& Key) const {
  for (const auto& kv : Map)
    if (kv.Key == Key) return &kv.Value;
  return nullptr;
}

TKsyNode LoadYaml(const std::string& Text) {
  YAML::Node root;
  try {
    root = YAML::Load(Text);
  } catch (const YAML::Exception& e) {
    const int line = e.mark.line >= 0 ? e.mark.line + 1 : 0;
    throw EKsyError(KsyLinePrefix(line) + QStringLiteral("Die Definition ist kein gültiges YAML (%1).")
                                              .arg(QString::fromStdString(e.msg)));
  }
  // yaml-cpp can also throw while the tree is being walked; those errors get the same message. The
  // converter's own EKsyError is not a YAML::Exception and passes through unchanged.
  try {
    TConverter c;
    return c.Convert(root, 0);
  } catch (const YAML::Exception& e) {
    const int line = e.mark.line >= 0 ? e.mark.line + 1 : 0;
    throw EKsyError(KsyLinePrefix(line) + QStringLiteral("Die Definition ist kein gültiges YAML (%1).")
                                              .arg(QString::fromStdString(e.msg)));
  }
}
