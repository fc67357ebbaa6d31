// The one place that meets yaml-cpp: a definition's text becomes a small tree of our own, with
// the line of every node kept for messages.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct TKsyNodeEntry;

struct TKsyNode {
  enum TKind : uint8_t { nkNull, nkScalar, nkList, nkMap };
  TKind Kind = nkNull;
  int Line = 0;  // 1-based, 0 when unknown
  std::string Scalar;
  bool Quoted = false;  // a scalar written in quotes stays text, never a number
  std::vector<TKsyNode> Items;                         // nkList
  std::vector<TKsyNodeEntry> Map;                     // nkMap, in the order written

  bool IsScalar() const { return Kind == nkScalar; }
  bool IsMap() const { return Kind == nkMap; }
  bool IsList() const { return Kind == nkList; }
  const TKsyNode* Find(const std::string& Key) const;
};

// Not a pair: a pair's members must be complete where TKsyNode declares its map.
struct TKsyNodeEntry {
  std::string Key;
  TKsyNode Value;
};

// Parses YAML text. Raises EKsyError with a German message naming the line when the text is
// no YAML, nests too deeply or expands (through aliases) into too many nodes.
TKsyNode LoadYaml(const std::string& Text);
