/* The records a host program of ours sets up to acquire from a camera
 * through the library, laid out as a host lays them out: the acquisition
 * object with its settings, image descriptor, image memory and live
 * records, and the context record with its completion function.  The
 * tests, the demo and the benchmarks play host with them; they use the
 * public header only and call none of the exports, so every program of
 * ours links them whichever camera library it runs on. */
#ifndef FENNICK_HOSTSIDE_HOST_CAMERA_H
#define FENNICK_HOSTSIDE_HOST_CAMERA_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "fennick.h"

/* The gain and black level that set-up leaves cached for every camera, so
 * that an acquisition with them programs neither. */
constexpr double kdHostGainAtSetup = 1.0;
constexpr double kdHostBlackAtSetup = 0.0;

/* One host acquisition object and everything it points to.  It must not
 * move once initialised: the records point at each other. */
struct tHostCamera {
  tAcqObject tObj{};
  tCamSettings tSettings{};
  tImageDesc tImage{};
  tLiveView tView{};
  tLiveState tState{};
  std::vector<uint8_t> abPixels; /* the image memory tImage.pPixels points into */
};

/* What differs between the hosts' objects. */
struct tHostCameraSetup {
  int16_t nHostCam;       /* the host camera number the object acquires from */
  double dTimeoutS;       /* how long an acquisition waits for its frame */
  double dExposureMs;     /* the exposure it asks for */
  int32_t iLiveMaxRateHz; /* the live frame-rate cap */
};

/* Makes ptHost a valid object with those settings, trigger off, the gain
 * and black level set-up leaves, and its records linked; any earlier
 * contents of the records are cleared.  Its image is empty until
 * HostCameraSetImage gives it one. */
void HostCameraInit(tHostCamera *ptHost, const tHostCameraSetup &tSetup);

/* Gives the object an image of iRows rows of iRowLen bytes, iPitch apart,
 * copied in from row iFirstRow of the image memory.  The memory holds the
 * rows above iFirstRow, the image and ulGuardBytes more, which a copy that
 * ran past the image would change; every byte is ucFill, and is written
 * now, so that no page of it is first touched while a frame lands. */
void HostCameraSetImage(tHostCamera *ptHost, int32_t iRowLen, int32_t iRows, int32_t iPitch, int32_t iFirstRow,
                        uint8_t ucFill, size_t ulGuardBytes);

/* The same for an image at the top of memory of exactly its size, all
 * zero: what hosts that only look at their frames take. */
void HostCameraSetBlankImage(tHostCamera *ptHost, int32_t iRowLen, int32_t iRows, int32_t iPitch);

/* Makes the context record as a host hands it to set-up: all zero (its
 * lock word free), with pfnDone as its completion function. */
void HostGenieInit(tGenie *ptGenie, tAcqDoneFn pfnDone);

#endif /* FENNICK_HOSTSIDE_HOST_CAMERA_H */
