/*
 * Tests the parameter layer. MediaParamT notifies its attached MediaControl observers only when
 * SetValue changes the value, and its built-in undo control records each change before any other
 * control sees it. UINTSclaleTo maps an unsigned value through a linear scale, and MediaSpeedParam
 * turns elapsed time into steps. BindingSet attaches owner methods to parameters and detaches them
 * when either side is destroyed. Each test that attaches a Counter removes it before the Counter
 * goes out of scope.
 */
#include <gtest/gtest.h>

#include "params/bindings.h"
#include "params/media_param.h"

namespace {

// Observer that counts notifications and keeps the sender of the latest one.
struct Counter : MediaControl {
  void OnParamChanged(MediaControl* s) override {
    ++calls;
    sender = s;
  }
  int calls = 0;
  // Starts non-null, so a later nullptr can only have been written by a notification.
  MediaControl* sender = reinterpret_cast<MediaControl*>(1);
};

TEST(MediaParam, SetValueNotifiesOnlyOnChangeAfterTheUndoRecord) {
  MediaParamT<int32_t> p(3);
  EXPECT_EQ(p.undo.lastValue, 3);
  Counter c;
  p.AddControl(&c);
  // Storing the value the parameter already holds neither notifies nor moves the undo record.
  p.SetValue(3);
  EXPECT_EQ(c.calls, 0);
  p.SetValue(5);
  EXPECT_EQ(c.calls, 1);
  // A change made through SetValue from outside any control reports a null sender.
  EXPECT_EQ(c.sender, nullptr);
  EXPECT_EQ(p.undo.lastValue, 5);
  p.value = 9;  // a direct store tells nobody
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(p.undo.lastValue, 5);
  p.RemoveControl(&c);
}

TEST(MediaParam, CopyKeepsValueButNotForeignControls) {
  MediaParamT<uint32_t> p(7);
  Counter c;
  p.AddControl(&c);
  // The copy takes the value but only its own undo control; the Counter attached to p is not
  // carried over.
  MediaParamT<uint32_t> copy(p);
  EXPECT_EQ(copy.value, 7u);
  ASSERT_EQ(copy.Controls().size(), 1u);
  EXPECT_EQ(copy.Controls()[0], &copy.undo);
  p.RemoveControl(&c);
}

TEST(UINTSclaleTo, ScalesAsUnsignedWithTruncatedLowByte) {
  struct Case {
    uint32_t value;
    int expected;
  };
  UINTSclaleTo<uint8_t> opacity;
  // Scaled = -2.55 * value + 255, truncated and kept as its low byte: 50 gives 127.5, so 127; 68
  // gives 81.6, so 81; 101 gives -2.55, truncated to -2, whose low byte is 254.
  opacity.SetScale(-2.55f, 255.0f);
  for (Case c : {Case{0, 255}, Case{100, 0}, Case{50, 127}, Case{68, 81}, Case{101, 254}}) {
    opacity.SetValue(c.value);
    EXPECT_EQ(opacity.scaled, c.expected) << c.value;
  }
  UINTSclaleTo<float> big;
  // 4000000000 does not fit a signed 32-bit int, yet the scaled float comes out positive, so the
  // value is taken as unsigned. With no SetScale call, 2 scales to 2.0.
  big.SetValue(4000000000u);
  EXPECT_NEAR(big.scaled, 4.0e9f, 1e3f);
  // The copy keeps the scaled result, and later changes to the copy leave big alone.
  UINTSclaleTo<float> copy(big);
  EXPECT_NEAR(copy.scaled, 4.0e9f, 1e3f);
  copy.SetValue(2);
  EXPECT_EQ(copy.scaled, 2.0f);
  EXPECT_NEAR(big.scaled, 4.0e9f, 1e3f);
}

TEST(MediaSpeedParam, FirstStepIsClampedLaterStepsFollowTime) {
  MediaSpeedParam speed;
  speed.SetValue(10);
  // The first Advance has no earlier time to subtract, so its step is clamped to 0.2 times the
  // value: 2.0.
  speed.Advance(5.0f);
  EXPECT_FLOAT_EQ(speed.step, 0.2f * 10);
  // 0.016 later the step is 0.016 * 10 = 0.16, and elapsed is the sum of both steps, 2.0 + 0.16.
  speed.Advance(5.016f);
  EXPECT_NEAR(speed.step, 0.016f * 10, 1e-4);
  EXPECT_NEAR(speed.elapsed, 2.16f, 1e-4);
  speed.Advance(5.0f);  // a step backwards is not clamped
  EXPECT_NEAR(speed.step, -0.016f * 10, 1e-4);
}

TEST(UndoCtrl, HistoryKeepsTheTwentyNewestAndUndoRedoRestore) {
  MediaParamT<int32_t> p(0);
  // Each pass commits before setting i, so the 25 commits record 0 through 24; keeping the 20
  // newest leaves 24 at the front and 5 at the back.
  for (int i = 1; i <= 25; ++i) {
    p.undo.Commit();
    p.SetValue(i);
  }
  ASSERT_EQ(p.undo.History().size(), 20u);
  EXPECT_EQ(p.undo.History().front(), 24);
  EXPECT_EQ(p.undo.History().back(), 5);
  Counter c;
  p.AddControl(&c);
  p.undo.Undo();
  EXPECT_EQ(p.value, 24);
  // Undo notifies the other controls with the undo control itself as sender.
  EXPECT_EQ(c.sender, &p.undo);
  p.undo.Redo();
  EXPECT_EQ(p.value, 25);
  p.RemoveControl(&c);
}

struct Owner {
  void OnValue(uint32_t v) { values.push_back(v); }
  void OnPlain() { ++plain; }
  std::vector<uint32_t> values;
  int plain = 0;
};

TEST(BindingSet, ValueFormCallsAtOncePlainFormWaits) {
  MediaParamT<uint32_t> a(4), b(1);
  Owner owner;
  {
    BindingSet set;
    // The value form is called at once with the current value (4) and again on each change; the
    // plain form is called only on a change, never for a repeated value.
    set.Bind(a, &owner, &Owner::OnValue);
    set.Bind(b, &owner, &Owner::OnPlain);
    EXPECT_EQ(owner.values, std::vector<uint32_t>{4});
    EXPECT_EQ(owner.plain, 0);
    a.SetValue(4);
    b.SetValue(1);
    EXPECT_EQ(owner.values.size(), 1u);
    EXPECT_EQ(owner.plain, 0);
    a.SetValue(6);
    b.SetValue(2);
    EXPECT_EQ(owner.values, (std::vector<uint32_t>{4, 6}));
    EXPECT_EQ(owner.plain, 1);
    // The undo control records before any binding runs.
    EXPECT_EQ(a.Controls().front(), &a.undo);
  }
  // The set is gone: the parameters hold only their own controls.
  EXPECT_EQ(a.Controls().size(), 1u);
  EXPECT_EQ(b.Controls().size(), 1u);
  // Leaving the block destroyed the set, which removed its bindings, so this change no longer
  // reaches the owner.
  a.SetValue(8);
  EXPECT_EQ(owner.values.size(), 2u);
}

TEST(BindingSet, ParameterDestroyedFirstDetachesItsBindings) {
  Owner owner;
  BindingSet set;
  {
    MediaParamT<uint32_t> p(1);
    // Both bindings sit on one parameter; leaving the block destroys p first, and p detaches both
    // from the set, which is why Clear finds nothing left.
    set.Bind(p, &owner, &Owner::OnValue);
    set.Bind(p, &owner, &Owner::OnPlain);
  }
  set.Clear();  // must not touch the destroyed parameter
  EXPECT_EQ(set.size(), 0u);
}

}  // namespace
