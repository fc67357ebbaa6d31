// The editor against a byte-vector model: the input drives a sequence of editing operations,
// undo, redo, groups, find and replace-all on a small document; any disagreement is a finding.
#include "FuzzSupport.h"
#include "common/EditingModel.h"

namespace {

// Random numbers taken from the fuzzer's bytes; when they run out, the run ends.
class TInputNumbers {
public:
  TInputNumbers(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
  uint32_t operator()() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | (FPos < FSize ? FData[FPos++] : 0);
    return v;
  }
  bool Exhausted() const { return FPos >= FSize; }

private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2) return 0;
  TInputNumbers next(Data + 2, Size - 2);
  TCustomVXHexEditor ed;
  static const int limits[] = {0, 200, 600, 2000};
  ed.SetMaxUndo(limits[Data[0] & 3]);
  TBytes initial(Data[1] % 48);
  for (size_t i = 0; i < initial.size(); ++i) initial[i] = static_cast<uint8_t>(i * 37 + Data[1]);
  TEditingModel model(ed, initial);
  ed.SetInsertMode(Data[0] & 4);
  std::string ops;
  for (int step = 0; step < 200 && !next.Exhausted(); ++step) {
    const std::string op = model.Step(next);
    ops += op + "\n";
    if (op.starts_with("DIVERGED")) FuzzFinding(ops);
    const std::string check = model.Check();
    if (!check.empty()) FuzzFinding(ops + check);
  }
  return 0;
}
