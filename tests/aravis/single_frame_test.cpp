// Single frames from every simulated camera: ztGenieAcquire with waiting
// returns once the camera's own pixels are in the host image, read in one
// piece or row by row into a wider image, and the host hears of the frame
// exactly once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arv_suite.h"
#include "corapi.h"
#include "genie.h"

namespace {

struct ImageLayout {
  const char *szName;
  int32_t iExtraPitch;  // bytes past each row that the copy must not touch
  int32_t iFirstRow;    // destination row of the frame's first row
};

class SingleFrame : public ArvSuite, public ::testing::WithParamInterface<ImageLayout> {};

TEST_P(SingleFrame, EveryCameraDeliversItsOwnPicture) {
  const ImageLayout &tLayout = GetParam();
  SetUpFennick();
  for (int s = 0; s < ExpectedCameras(); ++s) {
    SCOPED_TRACE("slot " + std::to_string(s) + ", " + DeviceIdOfSlot(s));
    HostObject *ptHost = NewObject(static_cast<int16_t>(s));
    const int32_t iRowLen = ptHost->tImage.iRowLen;
    const int32_t iRows = ptHost->tImage.iRows;
    const int32_t iPitch = iRowLen + tLayout.iExtraPitch;
    ptHost->SetImage(iRowLen, iRows, iPitch, tLayout.iFirstRow);
    DoneRecorder::Clear();

    int32_t iStatus = -1;
    ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 100 + s, &iStatus, &m_tGenie), 0);
    EXPECT_EQ(iStatus, 0);
    ASSERT_EQ(DoneRecorder::Count(), 1u);
    EXPECT_EQ(DoneRecorder::Calls()[0].ptObj, &ptHost->tObj);
    EXPECT_EQ(DoneRecorder::Calls()[0].lUserVal, 100 + s);
    EXPECT_EQ(m_tGenie.lError, 0);

    int32_t iOffset = -1;
    std::string sWhy;
    const uint8_t *pFirst = ptHost->abPixels.data() + static_cast<size_t>(tLayout.iFirstRow) * iPitch;
    EXPECT_TRUE(IsFakeRamp(pFirst, iRowLen, iRows, iPitch, &iOffset, &sWhy)) << sWhy;
    for (int32_t r = 0; r < tLayout.iFirstRow; ++r) {
      ASSERT_EQ(ptHost->Pixel(r, 0), kUntouchedByte) << "row " << r << " lies before the frame";
    }
    for (int32_t r = 0; r < iRows && tLayout.iExtraPitch > 0; ++r) {
      ASSERT_EQ(ptHost->Pixel(tLayout.iFirstRow + r, iRowLen), kUntouchedByte) << "past row " << r;
      ASSERT_EQ(ptHost->Pixel(tLayout.iFirstRow + r, iPitch - 1), kUntouchedByte) << "end of row " << r;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SingleFrame,
                         ::testing::Values(ImageLayout{"Contiguous", 0, 0}, ImageLayout{"Strided", 96, 7}),
                         [](const ::testing::TestParamInfo<ImageLayout> &tInfo) { return tInfo.param.szName; });

// Frames taken one after the other are each a new frame of the camera, not
// the first one again.
TEST_F(ArvSuite, SuccessiveFramesAreNewFrames) {
  SetUpFennick();
  HostObject *ptHost = NewObject(0);
  int32_t aiOffset[2] = {-1, -1};
  for (int32_t &iOffset : aiOffset) {
    int32_t iStatus = -1;
    ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 0, &iStatus, &m_tGenie), 0);
    ASSERT_EQ(iStatus, 0);
    std::string sWhy;
    ASSERT_TRUE(IsFakeRamp(ptHost->abPixels.data(), ptHost->tImage.iRowLen, ptHost->tImage.iRows,
                           ptHost->tImage.iPitch, &iOffset, &sWhy))
        << sWhy;
  }
  EXPECT_NE(aiOffset[0], aiOffset[1]) << "the second acquisition delivered the first frame again";
  EXPECT_EQ(DoneRecorder::Count(), 2u);
}

// The frame buffer keeps the last frame when its transfer is disconnected:
// the backend serves reads from the frame's own Aravis buffer while the
// stream runs, and must copy that frame out before the stream goes.
TEST_F(ArvSuite, FrameBufferStillHoldsTheLastFrameAfterItsTransferCloses) {
  SetUpFennick();
  HostObject *ptHost = NewObject(0);
  int32_t iStatus = -1;
  ASSERT_EQ(ztGenieAcquire(&ptHost->tObj, 1, 0, &iStatus, &m_tGenie), 0);
  ASSERT_EQ(iStatus, 0);
  const size_t ulBytes = static_cast<size_t>(ptHost->tImage.iRowLen) * ptHost->tImage.iRows;
  const std::vector<uint8_t> abFrame(ptHost->abPixels.begin(), ptHost->abPixels.begin() + ulBytes);

  const CORHANDLE hXfer = m_tGenie.atCamDev[0].hXfer;
  ASSERT_EQ(CorXferDisconnect(hXfer), 0u);
  std::vector<uint8_t> abAfter(ulBytes, 0);
  ASSERT_EQ(CorBufferRead(tGenieAcq[0].Words().hBuffer, 0, 0, abAfter.data(), static_cast<uint32_t>(ulBytes)), 0u);
  EXPECT_TRUE(abAfter == abFrame) << "the frame buffer lost the frame with its transfer";
  // Teardown finds the transfer as set-up left it.
  ASSERT_EQ(CorXferConnect(hXfer), 0u);
}

}  // namespace
