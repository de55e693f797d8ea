// Pictures of test-encoded MPEG-1 streams against the reference decoder's.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/mpv_player.h"

namespace {

class MpvReferenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SJ_Init();
    SJMEM_Init();
    work_.resize(MPV_WorkSize(8));
    ASSERT_EQ(MPV_Init(8, work_.data()), 0);
  }
  void TearDown() override {
    MPV_Finish();
    SJMEM_Finish();
    SJ_Finish();
  }
  std::vector<uint8_t> work_;
};

struct StreamCase {
  const char* name;
  const char* source;
  const char* options;
  int pipeline;
};

const char kBase[] = "-threads 1 -c:v mpeg1video -g 15 -bf 2 -flags +cgop -sc_threshold 1000000000 ";

void CompareWithReference(const std::vector<uint8_t>& stream, int pipeline) {
  const std::vector<uint8_t> reference = mpvtest::ReferenceDecode(stream);
  ASSERT_FALSE(reference.empty());
  MPV mpv = MPV_Create();
  ASSERT_NE(mpv, nullptr);
  ASSERT_EQ(MPV_SetCond(mpv, 11, pipeline), 0);
  mpvtest::Player player;
  player.mpv = mpv;
  const std::vector<mpvtest::Frame> frames = player.Run(stream);
  const size_t w = player.width, h = player.height, luma = w * h, chroma = ((w + 1) / 2) * ((h + 1) / 2);
  const size_t picture = luma + 2 * chroma;
  ASSERT_GT(picture, 0u);
  ASSERT_EQ(frames.size(), reference.size() / picture);
  for (size_t i = 0; i < frames.size(); ++i) {
    const uint8_t* ref = reference.data() + i * picture;
    const uint8_t* ours = frames[i].yuv.data();
    int max_diff = 0;
    const double y = mpvtest::Psnr(ours, ref, luma, &max_diff);
    const double cb = mpvtest::Psnr(ours + luma, ref + luma, chroma, &max_diff);
    const double cr = mpvtest::Psnr(ours + luma + chroma, ref + luma + chroma, chroma, &max_diff);
    EXPECT_GE(y, 50.0) << "picture " << i << " type " << frames[i].type;
    EXPECT_GE(cb, 50.0) << "picture " << i;
    EXPECT_GE(cr, 50.0) << "picture " << i;
    if (frames[i].type == 1) {
      EXPECT_LE(max_diff, 2) << "I picture " << i;
    }
  }
  MPV_Destroy(mpv);
}

class MpvStreamTest : public MpvReferenceTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(MpvStreamTest, EveryPictureMatchesTheReference) {
  REQUIRE_REFERENCE_DECODER();
  const StreamCase& c = GetParam();
  const std::vector<uint8_t> stream = mpvtest::Encode(c.source, std::string(kBase) + c.options);
  ASSERT_FALSE(stream.empty());
  CompareWithReference(stream, c.pipeline);
}

const StreamCase kCases[] = {
    {"OneSlice320Float", "testsrc2=size=320x240:rate=30000/1001", "-frames:v 30 -b:v 1150k -maxrate 1150k -bufsize 327680", 1},
    {"OneSlice320Int", "testsrc2=size=320x240:rate=30000/1001", "-frames:v 30 -b:v 1150k -maxrate 1150k -bufsize 327680", 2},
    {"RowSlices320Float", "testsrc2=size=320x240:rate=30000/1001", "-frames:v 30 -slices 15 -b:v 1150k -maxrate 1150k -bufsize 327680", 1},
    {"RowSlices320Int", "testsrc2=size=320x240:rate=30000/1001", "-frames:v 30 -slices 15 -b:v 1150k -maxrate 1150k -bufsize 327680", 2},
    {"Noisy720Float", "testsrc2=size=720x480:rate=30000/1001,noise=alls=25:allf=t", "-frames:v 8 -b:v 8000k", 1},
    {"Noisy720Int", "testsrc2=size=720x480:rate=30000/1001,noise=alls=25:allf=t", "-frames:v 8 -b:v 8000k", 2},
};

INSTANTIATE_TEST_SUITE_P(Streams, MpvStreamTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST_F(MpvReferenceTest, Mpeg2StreamIsRefusedOnEveryCall) {
  REQUIRE_REFERENCE_DECODER();
  const std::vector<uint8_t> stream = mpvtest::Encode(
      "testsrc2=size=320x240:rate=30000/1001", "-frames:v 3 -threads 1 -c:v mpeg2video -f mpeg2video -y");
  ASSERT_FALSE(stream.empty());
  std::vector<uint8_t> data = stream;
  data.resize(data.size() + 8);
  MPV mpv = MPV_Create();
  SJ sj = SJMEM_Create(data.data(), static_cast<int32_t>(stream.size()));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(MPV_DecodePicAtr(mpv, sj), -1);
  SJ_Destroy(sj);
  MPV_Destroy(mpv);
}

}  // namespace
