// DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath on a vector device:
// the state records in each entry's order, the path records, the line
// attribute cache, refusals, the curve limit, complex clips and paths that
// do not keep to their stated size or form.
#include <cstring>

#include "path/path.h"
#include "state_fixture.h"
#include "zwin/gdi/descriptions.h"

namespace gr_state_test {
namespace {

using zwin::gdi::FixPoint;
using zwin::gdi::PathElement;
using zwin::gdi::PathFigure;
using zwin::gdi::PathSpec;

// Keeps only the two path opcodes; page 0 matches every page, since the tests number pages from 1.
std::vector<Record> PathRecords(const std::vector<Record>& records, unsigned page = 0) {
  std::vector<Record> out;
  for (const Record& r : records) {
    if ((r.opcode == GR_OP_PATH_CURVES || r.opcode == GR_OP_PATH_LINES) && (page == 0 || r.page == page)) {
      out.push_back(r);
    }
  }
  return out;
}

PathFigure Rect(LONG l, LONG t, LONG r, LONG b) { return zwin::gdi::RectangleFigure(RECTL{l, t, r, b}); }

// One Bézier from (x, y) through (x+10, y) and (x+10, y+10) to (x, y+10). The records hold these
// coordinates times 16, so a figure at (20, 20) starts at 320, 320.
PathFigure CurveFigure(LONG x, LONG y, bool closed) {
  PathFigure f;
  f.start = FixPoint(x, y);
  PathElement e;
  e.bezier = true;
  e.pt[0] = FixPoint(x + 10, y);
  e.pt[1] = FixPoint(x + 10, y + 10);
  e.pt[2] = FixPoint(x, y + 10);
  f.elements.push_back(e);
  f.closed = closed;
  return f;
}

// A polyline of n lines.
PathSpec Lines(ULONG n) {
  // Every element is a line, so the path's count is n, the number the curve limit is tested
  // against; the points repeat every 700 steps.
  PathFigure f;
  f.start = FixPoint(0, 0);
  for (ULONG i = 0; i < n; ++i) {
    PathElement e;
    e.pt[0] = FixPoint(static_cast<LONG>(i % 100), static_cast<LONG>(i % 7));
    f.elements.push_back(e);
  }
  PathSpec spec;
  spec.figures.push_back(f);
  return spec;
}

// Every path, brush, transform and clip made through the helpers is kept and freed in TearDown;
// brushes from Hatch are not kept, so each test releases its own.
class PathTest : public StateTest {
 protected:
  void TearDown() override {
    for (PATHOBJ* p : paths_) EngDeletePath(p);
    for (BRUSHOBJ* b : brushes_) zwin::gdi::DeleteBrush(b);
    for (XFORMOBJ* x : xforms_) zwin::gdi::DeleteXform(x);
    for (CLIPOBJ* c : clips_) zwin::gdi::DeleteClip(c);
    // The styled-stroke result is put back to (false, FALSE) after every test.
    zwin::test::SetStyledStrokeResult(false, FALSE);
    StateTest::TearDown();
  }

  PATHOBJ* Path(const PathSpec& spec) {
    PATHOBJ* p = zwin::gdi::CreatePath(spec);
    // EXPECT rather than ASSERT: a null path is reported but is still kept and returned.
    EXPECT_NE(p, nullptr);
    paths_.push_back(p);
    return p;
  }
  PATHOBJ* Path(std::vector<PathFigure> figures) {
    PathSpec spec;
    spec.figures = std::move(figures);
    return Path(spec);
  }
  BRUSHOBJ* Solid(ULONG colour) {
    BRUSHOBJ* b = zwin::gdi::CreateSolidBrushObj(colour);
    brushes_.push_back(b);
    return b;
  }
  BRUSHOBJ* Hatch() {
    BRUSHOBJ* b = zwin::gdi::CreateHatchBrushObj(HS_CROSS, 0x0000FF, 0xFFFFFF);
    // The hatch is bound to the test surface; an unbound one makes Fill return DDI_ERROR, as
    // EntryChecks shows.
    EXPECT_TRUE(zwin::gdi::BindBrush(b, &surface_));
    return b;  // released by the test
  }
  XFORMOBJ* Xform(const XFORML& m) {
    XFORMOBJ* x = zwin::gdi::CreateXform(m);
    xforms_.push_back(x);
    return x;
  }

  // Integer width 1, no flags and no style.
  static LINEATTRS Cosmetic() {
    LINEATTRS line = {};
    line.elWidth.l = 1;
    line.eMiterLimit = 10.0f;
    return line;
  }
  static LINEATTRS Geometric(float width, ULONG join = JOIN_ROUND, ULONG cap = ENDCAP_ROUND) {
    LINEATTRS line = {};
    line.fl = LA_GEOMETRIC;
    line.elWidth.e = width;
    line.iJoin = join;
    line.iEndCap = cap;
    line.eMiterLimit = 10.0f;
    return line;
  }

  BOOL Stroke(PATHOBJ* path, LINEATTRS line, BRUSHOBJ* pen = nullptr, CLIPOBJ* clip = nullptr) {
    // Without a pen each call makes a new solid brush, so brushes_ grows by one per stroke; the
    // transform is always identity_.
    return DrvStrokePath(&surface_, path, clip, identity_, pen != nullptr ? pen : Solid(0x000080), nullptr, &line,
                         kCopy);
  }
  BOOL Fill(PATHOBJ* path, FLONG options = FP_ALTERNATEMODE, BRUSHOBJ* brush = nullptr) {
    // No clip is passed, and the mode is alternate unless the caller asks otherwise.
    return DrvFillPath(&surface_, path, nullptr, brush != nullptr ? brush : Solid(0x008000), nullptr, kCopy, options);
  }
  BOOL StrokeAndFill(PATHOBJ* path, LINEATTRS line, BRUSHOBJ* fill = nullptr, FLONG options = FP_ALTERNATEMODE) {
    return DrvStrokeAndFillPath(&surface_, path, nullptr, identity_, Solid(0x000080), &line,
                                fill != nullptr ? fill : Solid(0x008000), nullptr, kCopy, options);
  }

  void SetUp() override {
    StateTest::SetUp();
    // Made after the base setup and kept in xforms_, so TearDown deletes it with the rest.
    identity_ = Xform(XFORML{1, 0, 0, 1, 0, 0});
  }

  // R2_COPYPEN in both the low byte of the mix and the byte above it.
  static constexpr MIX kCopy = R2_COPYPEN | (R2_COPYPEN << 8);
  XFORMOBJ* identity_ = nullptr;
  std::vector<PATHOBJ*> paths_;
  std::vector<BRUSHOBJ*> brushes_;
  std::vector<XFORMOBJ*> xforms_;
  std::vector<CLIPOBJ*> clips_;
};

// A second identical call on the same page writes one record only. Stroke and stroke-and-fill
// write the same eight records before their path, and fill writes four, in a different order.
TEST_F(PathTest, RecordOrderOfEachEntry) {
  StartJob();
  PATHOBJ* path = Path({Rect(10, 10, 20, 20)});
  EXPECT_EQ(TRUE, Stroke(path, Cosmetic()));
  EXPECT_EQ(TRUE, Stroke(path, Cosmetic()));
  NextPage();
  EXPECT_EQ(TRUE, Fill(path));
  EXPECT_EQ(TRUE, Fill(path));
  NextPage();
  EXPECT_EQ(TRUE, StrokeAndFill(path, Cosmetic()));
  EXPECT_EQ(TRUE, StrokeAndFill(path, Cosmetic()));
  std::vector<Record> records = EndJob();
  EXPECT_EQ("33 34 35 36 40 32 31 30 12 12", Opcodes(records, 1));
  EXPECT_EQ("40 30 32 31 12 12", Opcodes(records, 2));
  EXPECT_EQ("33 34 35 36 40 32 31 30 12 12", Opcodes(records, 3));
  std::vector<Record> paths = PathRecords(records);
  ASSERT_EQ(6u, paths.size());
  // The first call of each pair: a closed rectangle in alternate mode has flags 0x08 stroked, 0x09
  // filled and 0x0B both.
  EXPECT_EQ(0x08, HeadOf<PathRecord>(paths[0]).flags);
  EXPECT_EQ(0x09, HeadOf<PathRecord>(paths[2]).flags);
  EXPECT_EQ(0x0B, HeadOf<PathRecord>(paths[4]).flags);
}

TEST_F(PathTest, ColourRecordOfEachEntry) {
  StartJob();
  PATHOBJ* path = Path({Rect(0, 0, 5, 5)});
  EXPECT_EQ(TRUE, Stroke(path, Cosmetic()));
  EXPECT_EQ(TRUE, Fill(path, FP_WINDINGMODE));
  EXPECT_EQ(TRUE, StrokeAndFill(path, Cosmetic(), nullptr, FP_WINDINGMODE));
  std::vector<Record> records = EndJob();
  std::vector<Record> colours;
  for (const Record& r : records) {
    if (r.opcode == GR_OP_COLOR) colours.push_back(r);
  }
  // One colour record for each entry call.
  ASSERT_EQ(3u, colours.size());
  std::vector<Record> paths = PathRecords(records);
  ASSERT_EQ(3u, paths.size());
  EXPECT_EQ(0x0A, HeadOf<PathRecord>(paths[1]).flags);  // winding fill
  EXPECT_EQ(0x0C, HeadOf<PathRecord>(paths[2]).flags);  // winding stroke-and-fill
  // Distinct records: the kind (stroke 1, fill 0, both 3) tells them apart.
  EXPECT_NE(colours[0].bytes, colours[1].bytes);
  EXPECT_NE(colours[1].bytes, colours[2].bytes);
}

// The first stroke writes the full state, and a repeat writes only its path. A new cap adds one
// record before the path, and so does a new join. After NextPage the full state is written again
// although the pen is unchanged.
TEST_F(PathTest, LineAttributeCache) {
  StartJob();
  PATHOBJ* path = Path({Rect(10, 10, 20, 20)});
  EXPECT_EQ(TRUE, Stroke(path, Geometric(3)));
  EXPECT_EQ(TRUE, Stroke(path, Geometric(3)));
  EXPECT_EQ(TRUE, Stroke(path, Geometric(3, JOIN_ROUND, ENDCAP_BUTT)));
  EXPECT_EQ(TRUE, Stroke(path, Geometric(3, JOIN_MITER, ENDCAP_BUTT)));
  NextPage();
  EXPECT_EQ(TRUE, Stroke(path, Geometric(3, JOIN_MITER, ENDCAP_BUTT)));
  std::vector<Record> records = EndJob();
  EXPECT_EQ("33 34 35 36 40 32 31 30 12 12 35 12 36 12", Opcodes(records, 1));
  EXPECT_EQ("33 34 35 36 40 32 31 30 12", Opcodes(records, 2));
  // Line style: width 3 at offset 2.
  ASSERT_GE(records.size(), 4u);
  // Two bytes, low byte first.
  EXPECT_EQ(3, static_cast<BYTE>(records[0].bytes[2]) | (static_cast<BYTE>(records[0].bytes[3]) << 8));
}

// At 50 the start gap of 255 becomes a dash offset of 4080. An offset above 255 is not taken from
// the cache, so the second stroke sends that record again before its path.
TEST_F(PathTest, DashOffsetAbove255IsResentEachTime) {
  StartJob();
  PATHOBJ* path = Path({Rect(10, 10, 20, 20)});
  pdev()->resolution = 50;
  FLOAT_LONG style[3];
  style[0].l = 255;
  style[1].l = 1;
  style[2].l = 1;
  LINEATTRS line = Cosmetic();
  line.fl = LA_STYLED | LA_STARTGAP;
  line.cstyle = 3;
  line.pstyle = style;
  EXPECT_EQ(TRUE, Stroke(path, line));
  EXPECT_EQ(TRUE, Stroke(path, line));
  std::vector<Record> records = EndJob();
  EXPECT_EQ("33 34 35 36 40 32 31 30 12 34 12", Opcodes(records, 1));
  ASSERT_GE(records.size(), 2u);
  // The second record holds the offset's low byte, 4080 & 0xFF or 0xF0, at index 1.
  EXPECT_EQ(static_cast<char>(4080 & 0xFF), records[1].bytes[1]);
}

TEST_F(PathTest, WideAndUnequalPens) {
  StartJob();
  PATHOBJ* path = Path({Rect(10, 10, 20, 20)});
  LINEATTRS line = Geometric(3);
  BRUSHOBJ* pen = Solid(0);
  // 2.0 x 1.0: GDI widens the pen.
  EXPECT_EQ(FALSE, DrvStrokePath(&surface_, path, nullptr, Xform({2, 0, 0, 1, 0, 0}), pen, nullptr, &line, kCopy));
  // Equal scales of 2 are accepted, and the width 3 is written as 6 in the first record.
  EXPECT_EQ(TRUE, DrvStrokePath(&surface_, path, nullptr, Xform({2, 0, 0, 2, 0, 0}), pen, nullptr, &line, kCopy));
  // No record takes a width above 16 bits.
  line.elWidth.e = 70000.0f;
  // A width of 70000 is refused and writes nothing: the page keeps its single path record.
  EXPECT_EQ(FALSE, Stroke(path, line));
  std::vector<Record> records = EndJob();
  EXPECT_EQ("33 34 35 36 40 32 31 30 12", Opcodes(records, 1));
  EXPECT_EQ(6, static_cast<BYTE>(records[0].bytes[2]));
}

// Stroking two closed rectangles writes one line record per figure, each carrying the bounds of
// the whole path, 10, 10 to 50, 60. Filling writes one record for both.
TEST_F(PathTest, ClosedFiguresStrokedOnePerRecord) {
  StartJob();
  PATHOBJ* path = Path({Rect(10, 10, 20, 20), Rect(30, 40, 50, 60)});
  EXPECT_EQ(TRUE, Stroke(path, Cosmetic()));
  EXPECT_EQ(TRUE, Fill(path));
  std::vector<Record> paths = PathRecords(EndJob());
  ASSERT_EQ(3u, paths.size());
  for (int i = 0; i < 2; ++i) {
    PathRecord head = HeadOf<PathRecord>(paths[i]);
    EXPECT_EQ(GR_OP_PATH_LINES, head.opcode);
    EXPECT_EQ(0x08, head.flags);
    // The 28-byte head plus 12 LONGs of body.
    EXPECT_EQ(76u, head.length);
    EXPECT_EQ(76u, paths[i].bytes.size());
    EXPECT_EQ(12u, head.sizeEstimate);  // 3 line points and the head
    EXPECT_EQ(10, head.bounds.left);
    EXPECT_EQ(10, head.bounds.top);
    EXPECT_EQ(50, head.bounds.right);
    EXPECT_EQ(60, head.bounds.bottom);
  }
  // The second rectangle's corners (30, 40) to (50, 60) appear times 16, each corner once, with no
  // point repeating the start.
  const LONG second[] = {3, 480, 640, 0, 800, 640, 0, 800, 960, 0, 480, 960};
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(second), sizeof(second)), paths[1].bytes.substr(28));
  PathRecord fill = HeadOf<PathRecord>(paths[2]);
  EXPECT_EQ(0x19, fill.flags);
  // The head plus 24 LONGs: the bodies of both rectangles together.
  EXPECT_EQ(124u, fill.length);
  EXPECT_EQ(25u, fill.sizeEstimate);
}

// A fill of a mixed path is one curve record. A stroke splits the path per figure, and each figure
// takes its own opcode, except that once a curve figure comes first, the line figure after it
// keeps the curve opcode too.
TEST_F(PathTest, OpcodeFollowsTheCurves) {
  StartJob();
  // Lines only; a Bézier in the second figure; a Bézier in the first.
  EXPECT_EQ(TRUE, Fill(Path({Rect(0, 0, 5, 5)})));
  PATHOBJ* laterCurve = Path({Rect(0, 0, 5, 5), CurveFigure(20, 20, true)});
  EXPECT_EQ(TRUE, Fill(laterCurve));
  EXPECT_EQ(TRUE, Stroke(laterCurve, Cosmetic()));
  EXPECT_EQ(TRUE, Stroke(Path({CurveFigure(20, 20, true), Rect(0, 0, 5, 5)}), Cosmetic()));
  std::vector<Record> paths = PathRecords(EndJob());
  ASSERT_EQ(6u, paths.size());
  EXPECT_EQ(GR_OP_PATH_LINES, paths[0].opcode);
  EXPECT_EQ(GR_OP_PATH_CURVES, paths[1].opcode);
  // The same terms in another order, summing to 23, head the body in PathBody for a curve figure
  // and a rectangle.
  EXPECT_EQ(9u + 3 + 7 + 3 + 1, HeadOf<PathRecord>(paths[1]).sizeEstimate);
  EXPECT_EQ(GR_OP_PATH_LINES, paths[2].opcode);   // per figure: lines first
  EXPECT_EQ(GR_OP_PATH_CURVES, paths[3].opcode);
  EXPECT_EQ(10u, HeadOf<PathRecord>(paths[3]).sizeEstimate);  // one curve and the head
  EXPECT_EQ(GR_OP_PATH_CURVES, paths[4].opcode);
  EXPECT_EQ(GR_OP_PATH_CURVES, paths[5].opcode);  // stays 0x11 after a curve
  const LONG curve[] = {1, 320, 320, 1, 480, 320, 480, 480, 320, 480};
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(curve), sizeof(curve)), paths[3].bytes.substr(28));
}

// Bounds divide the POINTFIX values by 16 rounding toward minus infinity on every side: -17 gives
// -2, -1 gives -1, 33 gives 2, and 47, about 2.94 after division, gives 2.
TEST_F(PathTest, BoundsRoundTowardMinusInfinity) {
  StartJob();
  PathFigure f;
  f.start = POINTFIX{-17, -1};
  PathElement e;
  e.pt[0] = POINTFIX{33, 47};
  f.elements.push_back(e);
  EXPECT_EQ(TRUE, Stroke(Path({f}), Cosmetic()));
  std::vector<Record> paths = PathRecords(EndJob());
  ASSERT_EQ(1u, paths.size());
  PathRecord head = HeadOf<PathRecord>(paths[0]);
  EXPECT_EQ(-2, head.bounds.left);
  EXPECT_EQ(-1, head.bounds.top);
  EXPECT_EQ(2, head.bounds.right);
  EXPECT_EQ(2, head.bounds.bottom);
  // The figure is open, so no flag is set.
  EXPECT_EQ(0x00, head.flags);
  EXPECT_EQ(6u, head.sizeEstimate);
}

TEST_F(PathTest, ChunkedEnumerationGivesTheSameRecord) {
  StartJob();
  PathSpec spec;
  // A closed figure mixing a Bézier, five lines and two more Béziers, then a rectangle; handed out
  // two points at a time, it must give the same bytes as when handed out whole.
  PathFigure mixed = CurveFigure(0, 0, false);
  for (int i = 0; i < 5; ++i) {
    PathElement e;
    e.pt[0] = FixPoint(i * 3, 40 - i);
    mixed.elements.push_back(e);
  }
  mixed.elements.push_back(CurveFigure(5, 5, false).elements[0]);
  mixed.elements.push_back(CurveFigure(9, 9, false).elements[0]);
  mixed.closed = true;
  spec.figures = {mixed, Rect(50, 50, 70, 90)};
  EXPECT_EQ(TRUE, Fill(Path(spec)));
  spec.chunkPoints = 2;
  EXPECT_EQ(TRUE, Fill(Path(spec)));
  std::vector<Record> paths = PathRecords(EndJob());
  ASSERT_EQ(2u, paths.size());
  EXPECT_EQ(paths[0].bytes, paths[1].bytes);
}

// A path with no figures makes both entries return FALSE and write nothing, and GrEncodePath gives
// null for it.
TEST_F(PathTest, EmptyPathWritesNothing) {
  StartJob();
  PATHOBJ* empty = Path(PathSpec{});
  EXPECT_EQ(FALSE, Fill(empty));
  EXPECT_EQ(FALSE, Stroke(empty, Cosmetic()));
  EXPECT_EQ(nullptr, GrEncodePath(pdev(), empty, 1));
  EXPECT_EQ(0u, PathRecords(EndJob()).size());
}

TEST_F(PathTest, PatternPenIsRefused) {
  StartJob();
  PATHOBJ* path = Path({Rect(0, 0, 5, 5)});
  BRUSHOBJ* hatch = Hatch();
  // A hatch pen is refused before any state record is written.
  EXPECT_EQ(FALSE, Stroke(path, Cosmetic(), hatch));
  // The pen goes back to GDI: nothing reached the page.
  std::vector<Record> records = EndJob();
  EXPECT_EQ("", Opcodes(records, 1));
  // Hatch brushes are not kept by the fixture, so the test releases them.
  zwin::gdi::ReleaseBrush(hatch);
}

// With a hatch fill, stroke-and-fill becomes a fill record with flags 0x09, then a separate stroke
// with its own state records and a path with flags 0x08.
TEST_F(PathTest, PatternBrushFillsThenStrokes) {
  StartJob();
  PATHOBJ* path = Path({Rect(0, 0, 5, 5)});
  BRUSHOBJ* hatch = Hatch();
  EXPECT_EQ(TRUE, StrokeAndFill(path, Cosmetic(), hatch));
  // A fill that fails (an empty path) draws no stroke.
  EXPECT_EQ(FALSE, StrokeAndFill(Path(PathSpec{}), Geometric(2, JOIN_BEVEL), hatch));
  std::vector<Record> records = EndJob();
  // The failing call still leaves two state records at the end of the page, but no path record and
  // no stroke state.
  EXPECT_EQ("40 30 32 31 12 33 34 35 36 40 30 12 40 30", Opcodes(records, 1));
  std::vector<Record> paths = PathRecords(records);
  ASSERT_EQ(2u, paths.size());
  EXPECT_EQ(0x09, HeadOf<PathRecord>(paths[0]).flags);
  EXPECT_EQ(0x08, HeadOf<PathRecord>(paths[1]).flags);
  zwin::gdi::ReleaseBrush(hatch);
}

// With hidden2Func11 at 1, a geometric stroke, a fill or a stroke-and-fill of 5001 lines goes to a
// single engine call, while 5000 lines are still encoded. At 0 even 5001 lines are encoded.
TEST_F(PathTest, CurveLimit) {
  struct LimitCase {
    ULONG curves;
    DWORD limit;
    int entry;  // 0 stroke, 1 fill, 2 stroke-and-fill
    const char* engine;  // the engine call made, or null for a record
  } cases[] = {
      {5000, 1, 0, nullptr}, {5001, 1, 0, "EngStrokePath"}, {5001, 0, 0, nullptr},
      {5000, 1, 1, nullptr}, {5001, 1, 1, "EngFillPath"},   {5001, 0, 1, nullptr},
      {5000, 1, 2, nullptr}, {5001, 1, 2, "EngStrokeAndFillPath"}, {5001, 0, 2, nullptr},
  };
  StartJob();
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.curves) + " " + std::to_string(c.limit) + " " + std::to_string(c.entry));
    pdev()->hidden2Func11 = c.limit;
    PATHOBJ* path = Path(Lines(c.curves));
    // Empties the journal so that it holds only what this entry calls.
    zwin::test::JournalTake();
    // An encoded call must raise the record count.
    DWORD before = pdev()->stream.recordCount;
    if (c.entry == 0) Stroke(path, Geometric(2));
    if (c.entry == 1) Fill(path);
    if (c.entry == 2) StrokeAndFill(path, Geometric(2));
    std::vector<std::string> journal = zwin::test::JournalTake();
    if (c.engine != nullptr) {
      ASSERT_EQ(1u, journal.size());
      EXPECT_EQ(c.engine, journal[0]);
    } else {
      EXPECT_TRUE(journal.empty());
      EXPECT_GT(pdev()->stream.recordCount, before);
    }
  }
  // A cosmetic pen is encoded whatever the count; with stroke-and-fill the
  // path is filled, then stroked, on their own.
  pdev()->hidden2Func11 = 1;
  PATHOBJ* path = Path(Lines(5001));
  zwin::test::JournalTake();
  // A cosmetic stroke makes no engine call.
  EXPECT_EQ(TRUE, Stroke(path, Cosmetic()));
  EXPECT_TRUE(zwin::test::JournalTake().empty());
  // The result is not checked: the engine fill comes first in the journal, and the stroke is then
  // written as a record.
  StrokeAndFill(path, Cosmetic());
  std::vector<std::string> journal = zwin::test::JournalTake();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ("EngFillPath", journal[0]);
  std::vector<Record> paths = PathRecords(EndJob());
  ASSERT_FALSE(paths.empty());
  // The last path record is the open polyline stroked on its own, so no flag is set.
  EXPECT_EQ(0x00, HeadOf<PathRecord>(paths.back()).flags);
}

// A complex clip is written as a path record with flags 0x1D. A clip with the same non-zero iUniq
// as the last one is not written again, while iUniq 0 is written each time, so four calls give
// three records.
TEST_F(PathTest, ComplexClipIsAPathRecord) {
  StartJob();
  RECTL two[2] = {{0, 0, 10, 10}, {20, 20, 40, 40}};
  CLIPOBJ* region = zwin::gdi::CreateClip(DC_COMPLEX, two, 2, 77);
  CLIPOBJ* fresh = zwin::gdi::CreateClip(DC_COMPLEX, two, 2, 0);
  clips_ = {region, fresh};
  fresh->iUniq = 0;  // the engine gave it one; 0 means no identity
  // Equal counts before and after show that every path made while encoding the clips is deleted
  // again.
  ULONG paths = zwin::test::LivePathCount();
  EXPECT_GT(GrSetClip(pdev(), region), 0);
  EXPECT_GT(GrSetClip(pdev(), region), 0);  // same iUniq: nothing
  EXPECT_GT(GrSetClip(pdev(), fresh), 0);
  EXPECT_GT(GrSetClip(pdev(), fresh), 0);   // iUniq 0: encoded each time
  EXPECT_EQ(paths, zwin::test::LivePathCount());
  std::vector<Record> records = EndJob();
  EXPECT_EQ("12 12 12", Opcodes(records, 1));
  EXPECT_EQ(0x1D, HeadOf<PathRecord>(records[0]).flags);
}

// A closed stroke of many figures, each reserving room for the whole path:
// the stream is written out between figures, and the record handed back
// must still be there to read.
TEST_F(PathTest, PerFigureRecordOutlivesAFlushBetweenFigures) {
  StartJob();
  PathSpec spec;
  for (LONG i = 0; i < 12; ++i) spec.figures.push_back(Rect(i * 10, 0, i * 10 + 5, 5));
  spec.claimedCurves = 4095;  // 40 * 4096 bytes: each figure takes a block of its own
  PATHOBJ* path = Path(spec);
  const DWORD generation = pdev()->stream.generation;
  // The pointer is read after the flush that the generation check proves, so the memory it points
  // to must still hold the record.
  BYTE* record = GrEncodePath(pdev(), path, GR_PATH_STROKE);
  ASSERT_NE(nullptr, record);
  ASSERT_NE(generation, pdev()->stream.generation);  // a flush came between the figures
  PathRecord head;
  // memcpy reads the head without assuming the record bytes are aligned.
  std::memcpy(&head, record, sizeof head);
  EXPECT_EQ(GR_OP_PATH_LINES, head.opcode);
  EXPECT_EQ(GR_PATH_CLOSED, head.flags);
  // Each of the 12 closed figures became its own path record.
  EXPECT_EQ(12u, PathRecords(EndJob()).size());
}

// A path holding 200 lines but claiming 3 curves is refused by Fill, GrEncodePath and
// GrEncodePathPerFigure alike.
TEST_F(PathTest, PathsThatDoNotKeepToTheirCount) {
  StartJob();
  PathSpec understated = Lines(200);
  understated.claimedCurves = 3;
  PATHOBJ* path = Path(understated);
  EXPECT_EQ(FALSE, Fill(path));
  EXPECT_EQ(nullptr, GrEncodePath(pdev(), path, 0));
  EXPECT_EQ(nullptr, GrEncodePathPerFigure(pdev(), path, 0));
  // 40 * count + 40 wraps to 64 bytes in 32 bits.
  PathSpec wrapping = Lines(2);
  wrapping.claimedCurves = 0x6666667u;
  EXPECT_EQ(FALSE, Stroke(Path(wrapping), Cosmetic()));
  // 40 * 0xFFFFFFFF + 40 is 40 * 2^32, which wraps to 0; this count is refused too.
  wrapping.claimedCurves = 0xFFFFFFFFu;
  EXPECT_EQ(FALSE, Stroke(Path(wrapping), Cosmetic()));
  // No refused path left a record.
  EXPECT_EQ(0u, PathRecords(EndJob()).size());
}

TEST_F(PathTest, MalformedChunksAreTakenBack) {
  using Raw = PathSpec::RawChunk;
  std::vector<POINTFIX> three = {FixPoint(0, 0), FixPoint(5, 0), FixPoint(5, 5)};
  std::vector<POINTFIX> four = {FixPoint(0, 0), FixPoint(5, 0), FixPoint(5, 5), FixPoint(0, 5)};
  // Each form is refused by both entries and by GrEncodePathBody, which returns 0 bytes for it.
  const std::vector<std::vector<Raw>> forms = {
      {Raw{PD_ENDSUBPATH, three}},                                                   // no PD_BEGINSUBPATH
      {Raw{PD_BEGINSUBPATH, three}, Raw{PD_ENDSUBPATH, {}}},                         // a chunk without points
      {Raw{PD_BEGINSUBPATH | PD_BEZIERS | PD_ENDSUBPATH, three}},                    // 2 Bézier points
      {Raw{PD_BEGINSUBPATH | PD_ENDSUBPATH, three}, Raw{PD_ENDSUBPATH, three}},      // second figure unbegun
  };
  StartJob();
  for (const auto& chunks : forms) {
    PathSpec spec;
    spec.rawChunks = chunks;
    PATHOBJ* path = Path(spec);
    EXPECT_EQ(FALSE, Fill(path));
    EXPECT_EQ(FALSE, Stroke(path, Cosmetic()));
    // The body is sized from the path's cCurves and given back to the pool on every round.
    BYTE* body = GrAllocPathBody(pdev(), path->cCurves);
    int closed = 0;
    EXPECT_EQ(0u, GrEncodePathBody(pdev(), path, &closed, body, static_cast<DWORD>(GrPathBodyBytes(path->cCurves)),
                                   0, 0));
    GrPoolFree(pdev()->pool, body);
  }
  // A well-formed raw path is taken as it is.
  PathSpec good;
  // Four Bézier points, the start and one curve, then three line points with PD_CLOSEFIGURE
  // closing the figure.
  good.rawChunks = {Raw{PD_BEGINSUBPATH | PD_BEZIERS, four}, Raw{PD_CLOSEFIGURE | PD_ENDSUBPATH, three}};
  EXPECT_EQ(TRUE, Fill(Path(good)));
  std::vector<Record> paths = PathRecords(EndJob());
  ASSERT_EQ(1u, paths.size());
  EXPECT_EQ(GR_OP_PATH_CURVES, paths[0].opcode);
  EXPECT_EQ(0x09, HeadOf<PathRecord>(paths[0]).flags);
  EXPECT_EQ(3u + 7 + 9, HeadOf<PathRecord>(paths[0]).sizeEstimate);
}

TEST_F(PathTest, PathBody) {
  StartJob();
  PathFigure f = CurveFigure(1, 2, true);
  PATHOBJ* path = Path({f, Rect(0, 0, 1, 1)});
  BYTE* body = GrAllocPathBody(pdev(), path->cCurves);
  ASSERT_NE(body, nullptr);
  DWORD capacity = static_cast<DWORD>(GrPathBodyBytes(path->cCurves));
  int closed = 0;
  // The last two arguments are added to every x and y: FixPoint(1, 2) is (16, 32) and becomes (0,
  // 64), and (11, 12) becomes (160, 224).
  DWORD size = GrEncodePathBody(pdev(), path, &closed, body, capacity, -16, 32);
  // 4 bytes for the leading estimate, 40 for the curve figure and 48 for the rectangle.
  EXPECT_EQ(4u + 40 + 48, size);
  EXPECT_EQ(1, closed);
  const LONG expected[] = {3 + 7 + 3 + 9 + 1, 1, 0, 64, 1, 160, 64, 160, 224, 0, 224};
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected), sizeof(expected)),
            std::string(reinterpret_cast<const char*>(body), sizeof(expected)));
  // A buffer too small for the path is never overrun.
  EXPECT_EQ(0u, GrEncodePathBody(pdev(), path, &closed, body, 40, 0, 0));
  GrPoolFree(pdev()->pool, body);
  EndJob();
}

TEST_F(PathTest, EntryChecks) {
  PATHOBJ* path = Path({Rect(0, 0, 5, 5)});
  LINEATTRS line = Cosmetic();
  // A zeroed SURFOBJ makes all three entries return DDI_ERROR, and the stroke sets last error 87.
  SURFOBJ bad = {};
  SetLastError(0);
  EXPECT_EQ(static_cast<BOOL>(DDI_ERROR),
            DrvStrokePath(&bad, path, nullptr, identity_, Solid(0), nullptr, &line, kCopy));
  EXPECT_EQ(87u, GetLastError());
  EXPECT_EQ(static_cast<BOOL>(DDI_ERROR), DrvFillPath(&bad, path, nullptr, Solid(0), nullptr, kCopy, 0));
  EXPECT_EQ(static_cast<BOOL>(DDI_ERROR), DrvStrokeAndFillPath(&bad, path, nullptr, identity_, Solid(0), &line,
                                                               Solid(0), nullptr, kCopy, 0));
  StartJob();
  // With hiddenFunc18 at 1 each entry returns TRUE, yet the closing check finds no path record on
  // the page.
  pdev()->hiddenFunc18 = 1;
  EXPECT_EQ(TRUE, Stroke(path, line));
  EXPECT_EQ(TRUE, Fill(path));
  EXPECT_EQ(TRUE, StrokeAndFill(path, line));
  pdev()->hiddenFunc18 = 0;
  // A brush that cannot be realised: DDI_ERROR with ERROR_NOT_ENOUGH_MEMORY.
  BRUSHOBJ* unbound = zwin::gdi::CreateHatchBrushObj(HS_CROSS, 0, 0xFFFFFF);
  brushes_.push_back(unbound);
  SetLastError(0);
  EXPECT_EQ(static_cast<BOOL>(DDI_ERROR), Fill(path, FP_ALTERNATEMODE, unbound));
  EXPECT_EQ(8u, GetLastError());
  // With GR_PDEV_WRITE_FAILED set, stroke and fill return FALSE; the flag is cleared before the
  // job ends.
  pdev()->flags |= GR_PDEV_WRITE_FAILED;
  EXPECT_EQ(FALSE, Stroke(path, line));
  EXPECT_EQ(FALSE, Fill(path));
  pdev()->flags &= ~GR_PDEV_WRITE_FAILED;
  EXPECT_EQ(0u, PathRecords(EndJob()).size());
}

// A star filled both ways, a curve stroked and filled, a zigzag under all nine joins and caps, and
// a cosmetic and a dotted pen: every call is encoded with no engine call, giving 2 + 1 + 9 + 2 =
// 14 path records.
TEST_F(PathTest, AVectorPageIsAllRecords) {
  StartJob();
  PathFigure star = zwin::gdi::PolylineFigure({{100, 10}, {160, 190}, {10, 75}, {190, 75}, {40, 190}}, true);
  PATHOBJ* starPath = Path({star});
  PATHOBJ* curve = Path({CurveFigure(300, 300, true)});
  PATHOBJ* zigzag = Path({zwin::gdi::PolylineFigure({{400, 100}, {450, 200}, {500, 100}, {550, 200}}, false)});
  zwin::test::JournalTake();
  EXPECT_EQ(TRUE, Fill(starPath, FP_ALTERNATEMODE));
  EXPECT_EQ(TRUE, Fill(starPath, FP_WINDINGMODE));
  EXPECT_EQ(TRUE, StrokeAndFill(curve, Geometric(4, JOIN_MITER, ENDCAP_SQUARE)));
  for (ULONG join : {JOIN_ROUND, JOIN_BEVEL, JOIN_MITER}) {
    for (ULONG cap : {ENDCAP_ROUND, ENDCAP_SQUARE, ENDCAP_BUTT}) {
      EXPECT_EQ(TRUE, Stroke(zigzag, Geometric(12, join, cap)));
    }
  }
  EXPECT_EQ(TRUE, Stroke(zigzag, Cosmetic()));
  FLOAT_LONG dots[2];
  dots[0].l = 1;
  dots[1].l = 1;
  LINEATTRS dotted = Cosmetic();
  dotted.fl = LA_STYLED;
  dotted.cstyle = 2;
  dotted.pstyle = dots;
  EXPECT_EQ(TRUE, Stroke(zigzag, dotted));
  EXPECT_TRUE(zwin::test::JournalTake().empty());
  std::vector<Record> paths = PathRecords(EndJob());
  ASSERT_EQ(14u, paths.size());
  EXPECT_EQ(0x09, HeadOf<PathRecord>(paths[0]).flags);
  EXPECT_EQ(0x0A, HeadOf<PathRecord>(paths[1]).flags);
  EXPECT_EQ(GR_OP_PATH_CURVES, paths[2].opcode);
  EXPECT_EQ(0x0B, HeadOf<PathRecord>(paths[2]).flags);
  // Every zigzag stroke is open, so no flag is set.
  for (size_t i = 3; i < paths.size(); ++i) EXPECT_EQ(0x00, HeadOf<PathRecord>(paths[i]).flags);
}

}  // namespace
}  // namespace gr_state_test
