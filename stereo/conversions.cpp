/*
 * Builds, at compile time, a table of stereo layout conversions with one plain callback per entry,
 * and finds those callbacks by layout codes, by name, and back to name. Each ConversionPlan gives
 * the input code and the inclusive range of output codes it serves, its Shape, its routines, the
 * codes to stamp on both records, and the captions to show on failure. makeConversionPlans fills
 * the table from the family, target and packed-input lists, in an order that conversionFor
 * searches front to back. A callback passes its plan and the caller's request to runConversion,
 * which picks a runner by shape. The runner stamps codes, calls the layout routines with the
 * request's flags and pixel size, and shows a caption when a pass fails.
 */
#include "stereo/conversions.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <utility>

#include "platform/buffer.h"
#include "platform/message.h"
#include "stereo/glasses/glasses.h"
#include "stereo/layouts.h"

namespace stereo {
namespace {

// A short text built at compile time, so the table below holds whole names.
struct Text {
  // The room is fixed. The table is built in constant evaluation, so a name longer than 192
  // characters stops the build instead of writing past the array.
  char chars[192]{};
  std::size_t size = 0;
  constexpr Text() = default;
  constexpr Text(const char* s) {  // NOLINT: implicit from literals reads like the table
    while (*s != '\0') chars[size++] = *s++;
  }
  // Appends with no separator. For example, kPrefix + "FramesToFrames" gives
  // "frameMultiConversion_3D_FramesToFrames".
  constexpr Text operator+(const Text& other) const {
    Text t = *this;
    for (std::size_t i = 0; i < other.size; ++i) t.chars[t.size++] = other.chars[i];
    return t;
  }
  constexpr std::string_view view() const { return {chars, size}; }
  constexpr bool empty() const { return size == 0; }
};

// runConversion switches on this to pick a runner. Only Refusal answers without running any
// routine or showing a caption.
enum class Shape : uint8_t {
  OnePass,        // one routine from the source to the destination
  SplitThenCopy,  // split into the destination, then the Copy combine on it
  TwoPass,        // split into a temporary Frames record, then combine
  Refusal,        // stamps the codes and answers -1
};

// Layout codes a callback writes into the destination.
constexpr int32_t kStampSourceFormat = -1;  // the request's source layout
// Only the glasses-to-glasses plan holds this code. runTwoPass writes no destination code for that
// plan, so the value itself is never stamped.
constexpr int32_t kStampNothing = -2;       // the destination keeps its code

// One entry of the table. conversionFor matches a call by row and by the inclusive column range,
// so a plan whose range spans a glasses family's five codes serves all five variants.
struct ConversionPlan {
  Text name;
  int32_t row;           // input layout code of its cells
  int32_t firstColumn;   // output codes of its cells, inclusive
  int32_t lastColumn;
  Shape shape;
  LayoutRoutine first;   // nullptr: the splitter of the request's source family
  LayoutRoutine second;  // nullptr on TwoPass: the combiner of the destination family
  int32_t destinationCode;
  bool glassesDestination;  // destinationCode is a family base, the variant picks the code
  bool sourceStampedFrames;  // the source gets 1001 instead of the request's layout
  bool glassesToGlasses;     // the source gets family + variant - 1
  bool copyTakesDestinationSwap;
  bool firstFailureShowsBoth;  // a failed first pass shows both captions
  Text firstCaption;   // sentence after the name; empty: no box
  Text secondCaption;
};

// The copy routines take no alpha flag.
int copyFramesPass(const MultiFrame* s, const MultiFrame* d, bool swapS, bool swapD, bool, int32_t bpp) {
  // Fits the Frames copy to the LayoutRoutine signature by dropping the alpha argument, so it can
  // sit in a plan's first slot.
  return copyFromFramesToFrames(s, d, swapS, swapD, bpp);
}
int combineCopyPass(const MultiFrame* s, const MultiFrame* d, bool swapS, bool swapD, bool, int32_t bpp) {
  return combineFromEyesToCopy(s, d, swapS, swapD, bpp);
}

// One colored-glasses family. Its plans cover output codes base to base + 4, its split reads a
// record into eyes, and its combine writes eyes into one.
struct Family {
  int32_t base;  // the code of variant 1
  Text word;
  LayoutRoutine split;
  LayoutRoutine combine;
  int32_t stampBase;  // red-green output is stamped with the green-purple codes
  // framesSourceStamped makes the family's Frames-row plan stamp the source with the Frames code
  // instead of the request's. framesCaptioned gives that plan a failure caption.
  bool framesSourceStamped;
  bool framesCaptioned;
};

// The order of this list sets the order of the plans in each family loop, and so their indices in
// the callback table.
constexpr Family kFamilies[] = {
    {RedGreen, "RedGreen", splitFromRedGreenToEyes, combineFromEyesToRedGreen, GreenPurple, false, false},
    {RedBlue, "RedBlue", splitFromRedBlueToEyes, combineFromEyesToRedBlue, RedBlue, false, false},
    {RedCyan, "RedCyan", splitFromRedCyanToEyes, combineFromEyesToRedCyan, RedCyan, true, true},
    {YellowBlue, "YellowBlue", splitFromYellowBlueToEyes, combineFromEyesToYellowBlue, YellowBlue, true, true},
    {SepiaBlue, "SepiaBlue", splitFromSepiaBlueToEyes, combineFromEyesToSepiaBlue, SepiaBlue, true, true},
    {AmberBlue, "AmberBlue", splitFromAmberBlueToEyes, combineFromEyesToAmberBlue, AmberBlue, true, true},
    {LightYellowLilac, "LightYellowLilac", splitFromLightYellowLilacToEyes, combineFromEyesToLightYellowLilac,
     LightYellowLilac, false, false},
    {GreenPurple, "GreenPurple", splitFromGreenPurpleToEyes, combineFromEyesToGreenPurple, GreenPurple, false,
     false},
};

// Searches linearly by base code. An unknown code answers nullptr, which the splitter and combiner
// lookups turn into a failed pass.
const Family* familyOf(int32_t base) {
  for (const Family& f : kFamilies) {
    if (f.base == base) return &f;
  }
  return nullptr;
}

// A packed layout that a two-pass conversion can end in.
struct Target {
  int32_t code;
  Text word;
  LayoutRoutine combine;
};

// Lines and Columns have no split in kPackedInputs, so they appear only as destinations.
constexpr Target kSpatialTargets[] = {
    {SideBySide, "SideBySide", combineFromEyesToSideBySide},
    {TopBottom, "TopBottom", combineFromEyesToTopBottom},
    {Checkerboard, "Checkerboard", combineFromEyesToCheckerboard},
    {Lines, "Lines", combineFromEyesToLines},
    {Columns, "Columns", combineFromEyesToColumns},
};

constexpr Text kPrefix = "frameMultiConversion_3D_";

// Builds a single-cell plan. A non-empty caption becomes the plan name, a space and the sentence;
// an empty one leaves the plan silent on failure.
constexpr ConversionPlan onePass(Text name, int32_t row, int32_t column, LayoutRoutine routine, int32_t stamp,
                                 Text caption) {
  ConversionPlan s{};
  s.name = kPrefix + name;
  s.row = row;
  s.firstColumn = s.lastColumn = column;
  s.shape = Shape::OnePass;
  s.first = routine;
  s.destinationCode = stamp;
  s.firstCaption = caption.empty() ? Text() : s.name + " " + caption;
  return s;
}

// The three packed inputs with a split of their own, and how their two-pass
// callbacks are named and captioned.
struct PackedInput {
  int32_t code;
  Text word;
  LayoutRoutine split;
};
// SideBySide and TopBottom are also in kSpatialTargets, so each skips its own cell. ChromaDepth is
// not, so it gets all five targets.
constexpr PackedInput kPackedInputs[] = {
    {SideBySide, "SideBySide", splitFromSideBySideToEyes},
    {TopBottom, "TopBottom", splitFromTopBottomToEyes},
    {ChromaDepth, "ChromaDepth", splitFromChromaDepthToEyes},
};

// "SideBySideTopBottom" and the like keep a name without "To".
constexpr Text joinedName(const Text& from, const Text& to) {
  // For example, ("SideBySide", "TopBottom") gives "SideBySideTopBottom", while ("Frames",
  // "Lines") gives "FramesToLines".
  return to.view() == "TopBottom" ? from + to : from + "To" + to;
}

// Builds a plan that splits into a temporary Frames record and then combines into the destination.
// Because firstFailureShowsBoth is set, a failed first pass shows both captions.
constexpr ConversionPlan twoPass(const PackedInput& in, int32_t firstColumn, int32_t lastColumn, Text targetWord,
                                 LayoutRoutine combine, int32_t stamp, bool glasses) {
  ConversionPlan s{};
  s.name = kPrefix + joinedName(in.word, targetWord);
  s.row = in.code;
  s.firstColumn = firstColumn;
  s.lastColumn = lastColumn;
  s.shape = Shape::TwoPass;
  s.first = in.split;
  s.second = combine;
  s.destinationCode = stamp;
  s.glassesDestination = glasses;
  s.firstFailureShowsBoth = true;
  s.firstCaption = s.name + " Error converting to Frames from " + in.word + " (first pass of 2 pass conversion).";
  s.secondCaption =
      s.name + " Error converting from Frames (Eyes) to " + targetWord + " (last pass of 2 pass conversion).";
  return s;
}

// Glasses inputs are keyed by the RedCyan row alone. first stays nullptr, so the splitter comes
// from the request's sourceFamily at call time. A failed split shows only the first caption.
constexpr ConversionPlan glassesRow(Text target, int32_t firstColumn, int32_t lastColumn, Shape shape,
                                    LayoutRoutine combine, int32_t stamp, Text targetWord) {
  ConversionPlan s{};
  s.name = kPrefix + "ColGlassTo" + target;
  s.row = RedCyan;
  s.firstColumn = firstColumn;
  s.lastColumn = lastColumn;
  s.shape = shape;
  s.second = combine;
  s.destinationCode = stamp;
  s.firstCaption = s.name + " Error converting from Colored Glasses to Frames (Eyes).";
  s.secondCaption = s.name + " Error converting from Frames (Eyes) to " + targetWord + ".";
  return s;
}

// Runs only at compile time. Writing past the array or reaching the throw makes the call
// non-constant, so a wrong count stops the build. The loops give 16 Frames-row, 4 Frames-column,
// 41 packed-input and 6 glasses-row plans: 67 in all.
consteval std::array<ConversionPlan, kConversionCount> makeConversionPlans() {
  std::array<ConversionPlan, kConversionCount> plans{};
  std::size_t n = 0;

  // The Frames row: the output conversions of every frame.
  plans[n++] = onePass("FramesToFrames", Frames, Frames, copyFramesPass, kStampSourceFormat,
                       "Error converting from Frames to Frames (Eyes to eyes).");
  // Lines and Columns get no caption, so their failures show no message.
  for (const Target& t : kSpatialTargets) {
    const bool captioned = t.code != Lines && t.code != Columns;
    plans[n++] = onePass(joinedName("Frames", t.word), Frames, t.code, t.combine, t.code,
                         captioned ? Text("Error converting from Frames (Eyes) to ") + t.word + "." : Text());
  }
  for (const Family& f : kFamilies) {
    ConversionPlan s = onePass(Text("FramesTo") + f.word, Frames, f.base, f.combine, f.stampBase,
                               f.framesCaptioned ? Text("Error converting from Frames (Eyes) to ") + f.word + "."
                                                 : Text());
    // One plan covers the family's five codes, base to base + 4. The request's destinationVariant
    // chooses the stamped code when the plan runs.
    s.lastColumn = f.base + 4;
    s.glassesDestination = true;
    s.sourceStampedFrames = f.framesSourceStamped;
    plans[n++] = s;
  }
  plans[n++] = onePass("FramesToChromaDepth", Frames, ChromaDepth, combineFromEyesToChromaDepth, ChromaDepth,
                       "Error converting from Frames (Eyes) to ChromaDepth.");
  plans[n++] = onePass("FramesToCopy", Frames, Copy, combineCopyPass, Copy,
                       "Error combining Frames (Eyes) to Copy (Eye1 == Eye2).");

  // The Frames column: the input conversions of every frame.
  plans[n++] = onePass("SideBySideToFrames", SideBySide, Frames, splitFromSideBySideToEyes, Frames,
                       "Error converting from SideBySide to Frames (Eyes).");
  plans[n++] = onePass("TopBottomToFrames", TopBottom, Frames, splitFromTopBottomToEyes, Frames,
                       "Error converting from TopBottom to Frames (Eyes).");
  plans[n++] = onePass("ColGlassToFrames", RedCyan, Frames, nullptr, Frames,
                       "Error converting from Colored Glasses to Frames (Eyes).");
  plans[n++] = onePass("ChromaDepthToFrames", ChromaDepth, Frames, splitFromChromaDepthToEyes, Frames,
                       "Error converting from ChromaDepth to FramesBW (Eyes in grayscale).");

  // From one packed layout to another, through a temporary Frames record.
  for (const PackedInput& in : kPackedInputs) {
    for (const Target& t : kSpatialTargets) {
      if (t.code == in.code) continue;  // the default cell
      // SideBySide to Checkerboard stays as a cell that always refuses: it stamps both codes and
      // answers -1 without a message.
      if (in.code == SideBySide && t.code == Checkerboard) {
        ConversionPlan s = twoPass(in, t.code, t.code, t.word, nullptr, Checkerboard, false);
        s.shape = Shape::Refusal;
        plans[n++] = s;
        continue;
      }
      plans[n++] = twoPass(in, t.code, t.code, t.word, t.combine, t.code, false);
    }
    for (const Family& f : kFamilies) {
      plans[n++] = twoPass(in, f.base, f.base + 4, f.word, f.combine, f.stampBase, true);
    }
    // ChromaDepth to itself gets no plan, so conversionFor falls back to FramesToFrames for that
    // cell.
    if (in.code != ChromaDepth) {
      plans[n++] = twoPass(in, ChromaDepth, ChromaDepth, "ChromaDepth", combineFromEyesToChromaDepth,
                           ChromaDepth, false);
    }
    // SideBySide has no Copy plan, so that cell also falls back to FramesToFrames.
    if (in.code != SideBySide) {
      ConversionPlan s{};
      s.name = kPrefix + in.word + "ToCopy";
      s.row = in.code;
      s.firstColumn = s.lastColumn = Copy;
      s.shape = Shape::SplitThenCopy;
      s.first = in.split;
      s.destinationCode = Copy;
      s.firstCaption = s.name + " Error converting from " + in.word + " to Frames (Eyes).";
      s.secondCaption = s.name + " Error combining Frames (Eyes) to Copy (Eye1 == Eye2).";
      plans[n++] = s;
    }
  }

  // The glasses row: the splitter of the request's family first.
  plans[n++] = glassesRow("SideBySide", SideBySide, SideBySide, Shape::TwoPass, combineFromEyesToSideBySide,
                          SideBySide, "SideBySide");
  plans[n++] = glassesRow("TopBottom", TopBottom, TopBottom, Shape::TwoPass, combineFromEyesToTopBottom,
                          TopBottom, "TopBottom");
  plans[n++] = glassesRow("Lines", Lines, Lines, Shape::TwoPass, combineFromEyesToLines, Lines, "Lines");
  plans[n++] = glassesRow("Columns", Columns, Columns, Shape::TwoPass, combineFromEyesToColumns, Columns,
                          "Columns");
  // A single plan covers every code from RedGreen to GreenPurple + 4. The request's
  // destinationFamily picks the combiner.
  ConversionPlan toGlasses = glassesRow("ColGlass", RedGreen, GreenPurple + 4, Shape::TwoPass, nullptr,
                                        kStampNothing, "other Colored Glasses");
  toGlasses.glassesToGlasses = true;
  toGlasses.firstCaption = toGlasses.name + " Error converting from Colored Glasses to other Colored Glasses.";
  plans[n++] = toGlasses;
  ConversionPlan toCopy =
      glassesRow("Copy", Copy, Copy, Shape::SplitThenCopy, nullptr, Copy, "Copy (Eye1 == Eye2)");
  // The split writes unswapped eyes, and the Copy combine applies the destination swap instead.
  toCopy.copyTakesDestinationSwap = true;
  plans[n++] = toCopy;

  if (n != kConversionCount) throw "the conversion table lost or gained a callback";
  return plans;
}

constexpr std::array<ConversionPlan, kConversionCount> kConversionPlans = makeConversionPlans();

// An empty caption shows nothing, so plans built without one fail silently.
void showFailure(const Text& caption) {
  if (!caption.empty()) platform::showMessage(caption.view(), kConversionFailedText);
}

// Only the word 1 counts as true; 2 or -1 count as false.
bool flag(int32_t word) { return word == 1; }

// Rule for glasses destinations: variants 1 to 4 name themselves, anything
// else the fifth.
int32_t glassesStamp(int32_t base, int32_t variant) {
  // Variants 1 to 4 give base + variant - 1, so variant 3 gives base + 2. Variant 0, 5 or a
  // negative one gives base + 4.
  return variant >= 1 && variant <= 4 ? base + variant - 1 : base + 4;
}

// kStampSourceFormat copies the request's sourceFormat. Glasses plans hold a family base and add
// the variant. Any other plan stamps its own code.
int32_t destinationStamp(const ConversionPlan& plan, const ConversionParams& request) {
  if (plan.destinationCode == kStampSourceFormat) return request.sourceFormat;
  if (plan.glassesDestination) return glassesStamp(plan.destinationCode, request.destinationVariant);
  return plan.destinationCode;
}

// A plan's own first routine wins. Glasses plans have none and take the split of the request's
// sourceFamily, or nullptr for an unknown family, which every runner answers with -1.
LayoutRoutine splitterFor(const ConversionPlan& plan, const ConversionParams& request) {
  if (plan.first != nullptr) return plan.first;
  const Family* f = familyOf(request.sourceFamily);
  return f != nullptr ? f->split : nullptr;
}

// A Frames record with two zero-filled eye buffers sized for what both passes
// touch: the destination's W x H at the request's pixel size.
class TemporaryFrames {
 public:
  // Sizes come from the destination's eye 1. A width or height of 0 or less, or a negative pixel
  // size, asks for 0 bytes. For example, 1920 x 1080 at 4 bytes asks for 8294400 bytes per eye,
  // computed in 64 bits.
  TemporaryFrames(const MultiFrame& destination, int32_t bytesPerPixel) {
    const int32_t w = destination.eye1Width, h = destination.eye1Height;
    const int64_t bytes = (w > 0 && h > 0 ? int64_t{w} * h : 0) * std::max(bytesPerPixel, 0);
    eye1_ = platform::allocateZeroed<uint8_t>(bytes);
    eye2_ = platform::allocateZeroed<uint8_t>(bytes);
    record_ = {Frames, bytesPerPixel, eye1_.get(), w, h, eye2_.get(), w, h};
  }
  // Both eye buffers must be non-null. Otherwise runTwoPass answers -1 without a message.
  bool ok() const { return eye1_ != nullptr && eye2_ != nullptr; }
  MultiFrame* record() { return &record_; }

 private:
  platform::Buffer<uint8_t> eye1_, eye2_;
  MultiFrame record_;
};

// Both codes are stamped before the routine runs, so they stay written even when it fails.
int runOnePass(const ConversionPlan& plan, MultiFrame* source, MultiFrame* destination, const ConversionParams& r) {
  source->format = plan.sourceStampedFrames ? Frames : r.sourceFormat;
  destination->format = destinationStamp(plan, r);
  const LayoutRoutine routine = splitterFor(plan, r);
  const int result = routine != nullptr ? routine(source, destination, flag(r.swapSourceEyes),
                                                  flag(r.swapDestinationEyes), flag(r.alphaFlag), r.bytesPerPixel)
                                        : -1;
  if (result != 0) showFailure(plan.firstCaption);
  return result;
}

// The split writes straight into the destination's eyes, and the Copy combine then reads and
// writes that same record. A failed split returns before the Copy code is stamped; a failed
// combine still leaves it stamped.
int runSplitThenCopy(const ConversionPlan& plan, MultiFrame* source, MultiFrame* destination,
                     const ConversionParams& r) {
  source->format = r.sourceFormat;
  const LayoutRoutine split = splitterFor(plan, r);
  const bool swapDestination = flag(r.swapDestinationEyes);
  const int first = split != nullptr ? split(source, destination, flag(r.swapSourceEyes),
                                             plan.copyTakesDestinationSwap ? false : swapDestination,
                                             flag(r.alphaFlag), r.bytesPerPixel)
                                     : -1;
  if (first != 0) {
    showFailure(plan.firstCaption);
    return first;
  }
  const int second = combineFromEyesToCopy(destination, destination, false,
                                           plan.copyTakesDestinationSwap ? swapDestination : false, r.bytesPerPixel);
  destination->format = Copy;
  if (second != 0) showFailure(plan.secondCaption);
  return second;
}

// A glasses-to-glasses source is stamped with the code glassesCode builds from family and variant;
// other plans stamp the request's sourceFormat. The split never swaps into the temporary, so any
// destination swap happens only in the combine.
int runTwoPass(const ConversionPlan& plan, MultiFrame* source, MultiFrame* destination, const ConversionParams& r) {
  source->format = plan.glassesToGlasses ? glassesCode(r.sourceFamily, r.sourceVariant) : r.sourceFormat;
  TemporaryFrames temporary(*destination, r.bytesPerPixel);
  if (!temporary.ok()) return -1;

  const LayoutRoutine split = splitterFor(plan, r);
  const int first = split != nullptr ? split(source, temporary.record(), flag(r.swapSourceEyes), false,
                                             flag(r.alphaFlag), r.bytesPerPixel)
                                     : -1;
  if (first != 0) {
    showFailure(plan.firstCaption);
    if (plan.firstFailureShowsBoth) showFailure(plan.secondCaption);
    return first;
  }

  // For glasses-to-glasses the destination keeps its code and the combiner comes from
  // destinationFamily. Other plans stamp the destination before combining, even if the combine
  // then fails.
  LayoutRoutine combine = plan.second;
  if (plan.glassesToGlasses) {
    const Family* f = familyOf(r.destinationFamily);
    combine = f != nullptr ? f->combine : nullptr;
  } else {
    destination->format = destinationStamp(plan, r);
  }
  // An unknown destination family has no combiner: the conversion did not happen.
  const int second = combine != nullptr ? combine(temporary.record(), destination, false,
                                                  flag(r.swapDestinationEyes), flag(r.alphaFlag), r.bytesPerPixel)
                                        : -1;
  if (second != 0) showFailure(plan.secondCaption);
  return second;
}

int runConversion(const ConversionPlan& plan, MultiFrame* source, MultiFrame* destination,
                  ConversionParams* request) {
  // A null pointer answers -1 without stamping anything or showing a message.
  if (source == nullptr || destination == nullptr || request == nullptr) return -1;
  switch (plan.shape) {
    case Shape::OnePass:
      return runOnePass(plan, source, destination, *request);
    case Shape::SplitThenCopy:
      return runSplitThenCopy(plan, source, destination, *request);
    case Shape::TwoPass:
      return runTwoPass(plan, source, destination, *request);
    case Shape::Refusal:
      // The refusal plan stamps the request's source code and its own Checkerboard code, then
      // fails without a caption.
      source->format = request->sourceFormat;
      destination->format = plan.destinationCode;
      return -1;
  }
  // Reached only for a shape value outside the enumerators.
  return -1;
}

// Each index instantiates its own function, so a plain function pointer carries its plan without
// state. conversionName compares these pointers to find the plan.
template <std::size_t I>
int conversionCallback(MultiFrame* source, MultiFrame* destination, ConversionParams* request) {
  return runConversion(kConversionPlans[I], source, destination, request);
}

template <std::size_t... I>
constexpr std::array<ConversionCallback, kConversionCount> makeCallbacks(std::index_sequence<I...>) {
  return {&conversionCallback<I>...};
}

// kCallbacks[i] runs kConversionPlans[i], so the two arrays share indices.
constexpr std::array<ConversionCallback, kConversionCount> kCallbacks =
    makeCallbacks(std::make_index_sequence<kConversionCount>{});

}  // namespace

// Index 0 is the first plan pushed, Frames to Frames, which is also conversionFor's fallback.
ConversionCallback frameMultiConversion_3D_FramesToFrames() { return kCallbacks[0]; }

// The first plan in table order wins if its row equals inCode and its inclusive range holds
// outCode. A cell with no plan gets the Frames-to-Frames copy instead of nullptr; for example,
// SideBySide to SideBySide, skipped as the default cell, gets it.
ConversionCallback conversionFor(int32_t inCode, int32_t outCode) {
  for (std::size_t i = 0; i < kConversionCount; ++i) {
    const ConversionPlan& s = kConversionPlans[i];
    if (s.row == inCode && outCode >= s.firstColumn && outCode <= s.lastColumn) return kCallbacks[i];
  }
  return frameMultiConversion_3D_FramesToFrames();
}

// Matches the full prefixed name exactly. Unlike conversionFor, an unknown name answers nullptr.
ConversionCallback conversionNamed(std::string_view name) {
  for (std::size_t i = 0; i < kConversionCount; ++i) {
    if (kConversionPlans[i].name.view() == name) return kCallbacks[i];
  }
  return nullptr;
}

// Answers an empty view for a pointer that is not in kCallbacks. The view points into the constant
// table of static storage, so it never dangles.
std::string_view conversionName(ConversionCallback callback) {
  for (std::size_t i = 0; i < kConversionCount; ++i) {
    if (kCallbacks[i] == callback) return kConversionPlans[i].name.view();
  }
  return {};
}

}  // namespace stereo
