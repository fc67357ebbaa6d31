// Structure definitions and the data they read: the input is a definition (YAML) and a
// document, split at the first NUL byte. The whole tree is walked: every field, every list
// (to a bound), every instance; nothing may read outside the document or run away.
#include "FuzzSupport.h"
#include "structures/KsyError.h"
#include "structures/KsyParser.h"

namespace {

int Walk(TKsyObject* o, int depth, int& visits) {
  if (!o || depth > 8 || ++visits > 2000) return 0;
  o->ParseAll();
  for (int i = 0; i < o->SeqCount(); ++i) {
    TKsyField* f = o->Seq(i);
    if (f->Pos >= 0 && f->Pos + f->Size > o->Parser()->DataSize() && f->Error.isEmpty()) FuzzFinding("field beyond the data");
    try {
      o->FieldValue(*f);
    } catch (const EKsyError&) {
    }
    if (f->Object) Walk(f->Object.get(), depth + 1, visits);
    if (f->Array) {
      f->Array->Fetch(50);
      for (int64_t k = 0; k < f->Array->Parsed() && k < 50; ++k) {
        try {
          Walk(f->Array->ItemObject(k), depth + 1, visits);
        } catch (const EKsyError&) {
        }
      }
    }
  }
  for (int i = 0; i < o->InstanceCount(); ++i) {
    TKsyField* f = o->Instance(i);
    if (f->Object) Walk(f->Object.get(), depth + 1, visits);
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const auto* split = static_cast<const uint8_t*>(std::memchr(Data, 0, Size));
  const size_t yamlSize = split ? static_cast<size_t>(split - Data) : Size;
  const std::string yaml(reinterpret_cast<const char*>(Data), yamlSize);
  // The document in a buffer of its own size, so that any read past it is a finding.
  const size_t docSize = split ? Size - yamlSize - 1 : 0;
  std::unique_ptr<uint8_t[]> doc(new uint8_t[docSize + 1]);
  if (docSize) std::memcpy(doc.get(), split + 1, docSize);
  try {
    auto def = LoadKsyDefinition(yaml);
    TKsyParser parser(def, doc.get(), static_cast<int64_t>(docSize));
    parser.BeginOperation(20000);
    int visits = 0;
    Walk(parser.Root(), 0, visits);
  } catch (const EKsyError&) {
  }
  return 0;
}
