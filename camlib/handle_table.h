/* The table of open objects that both of our camera libraries keep, the
 * simulator and the Aravis backend: every device, buffer, feature object
 * and transfer a caller holds a handle to, keyed by that handle and held by
 * shared pointer, so that an operation that found an object can let go of
 * its library's lock and still use it while another thread frees the
 * handle.  The library's own lock guards the table; nothing here locks.
 *
 * A handle is its kind in the top bits and a serial number below them, so
 * that a handle of one kind is never found among another's, and serial
 * numbers are not reused while the count lasts, so that a freed handle
 * stays invalid for a long time.
 */
#ifndef FENNICK_CAMLIB_HANDLE_TABLE_H
#define FENNICK_CAMLIB_HANDLE_TABLE_H

#include <stdint.h>

#include <map>
#include <memory>

#include "corapi.h"

constexpr uint32_t kulCamLibKindShift = 28;
constexpr uint32_t kulCamLibSerialMask = (1u << kulCamLibKindShift) - 1u;

/* The open objects of one kind, by handle. */
template <typename T>
using tCamLibObjects = std::map<CORHANDLE, std::shared_ptr<T>>;

/* A library's state holds the table by deriving from it, so its members
 * read as the state's own (tState.mapBuffers). */
template <typename TDevice, typename TBuffer, typename TFeature, typename TXfer>
struct tCamLibHandleTable {
  tCamLibObjects<TDevice> mapDevices;
  tCamLibObjects<TBuffer> mapBuffers;
  tCamLibObjects<TFeature> mapFeatures;
  tCamLibObjects<TXfer> mapXfers;
  uint32_t ulLastSerial = 0; /* the serial number handed out last; 0 before the first */
};

/* The handle of serial number ulSerial of kind ulKind. */
constexpr CORHANDLE CamLibMakeHandle(uint32_t ulKind, uint32_t ulSerial) {
  return (ulKind << kulCamLibKindShift) | (ulSerial & kulCamLibSerialMask);
}

/* The kind and the serial number a handle is made of. */
constexpr uint32_t CamLibHandleKind(CORHANDLE hObject) { return hObject >> kulCamLibKindShift; }
constexpr uint32_t CamLibHandleSerial(CORHANDLE hObject) { return hObject & kulCamLibSerialMask; }

/* Looks up an open object; null when the handle is not one of that kind. */
template <typename T>
std::shared_ptr<T> CamLibFind(const tCamLibObjects<T> &mapObjects, CORHANDLE hObject) {
  const auto it = mapObjects.find(hObject);
  return it == mapObjects.end() ? nullptr : it->second;
}

/* Takes an open object out of the table and hands it over, so that the
 * caller decides where its last reference goes (often outside the lock);
 * null when the handle is not one of that kind. */
template <typename T>
std::shared_ptr<T> CamLibTake(tCamLibObjects<T> &mapObjects, CORHANDLE hObject) {
  const auto it = mapObjects.find(hObject);
  if (it == mapObjects.end()) return nullptr;
  std::shared_ptr<T> spObject = std::move(it->second);
  mapObjects.erase(it);
  return spObject;
}

/* True when some open object of any kind has that handle. */
template <typename TDevice, typename TBuffer, typename TFeature, typename TXfer>
bool CamLibHandleInUse(const tCamLibHandleTable<TDevice, TBuffer, TFeature, TXfer> &tTable, CORHANDLE hObject) {
  return tTable.mapDevices.count(hObject) != 0 || tTable.mapBuffers.count(hObject) != 0 ||
         tTable.mapFeatures.count(hObject) != 0 || tTable.mapXfers.count(hObject) != 0;
}

/* A new handle of kind ulKind: the next serial number, skipping 0 and,
 * once the count has wrapped, the handles still open. */
template <typename TDevice, typename TBuffer, typename TFeature, typename TXfer>
CORHANDLE CamLibNewHandle(tCamLibHandleTable<TDevice, TBuffer, TFeature, TXfer> &tTable, uint32_t ulKind) {
  for (;;) {
    tTable.ulLastSerial = (tTable.ulLastSerial + 1u) & kulCamLibSerialMask;
    if (tTable.ulLastSerial == 0) continue;
    const CORHANDLE hObject = CamLibMakeHandle(ulKind, tTable.ulLastSerial);
    if (!CamLibHandleInUse(tTable, hObject)) return hObject;
  }
}

/* Puts an object into the table under a new handle of kind ulKind and
 * returns the handle. */
template <typename T, typename TDevice, typename TBuffer, typename TFeature, typename TXfer>
CORHANDLE CamLibAdd(tCamLibHandleTable<TDevice, TBuffer, TFeature, TXfer> &tTable, tCamLibObjects<T> &mapObjects,
                    uint32_t ulKind, std::shared_ptr<T> spObject) {
  const CORHANDLE hObject = CamLibNewHandle(tTable, ulKind);
  mapObjects[hObject] = std::move(spObject);
  return hObject;
}

/* True while any device, buffer, feature object or transfer is open. */
template <typename TDevice, typename TBuffer, typename TFeature, typename TXfer>
bool CamLibAnyOpen(const tCamLibHandleTable<TDevice, TBuffer, TFeature, TXfer> &tTable) {
  return !tTable.mapDevices.empty() || !tTable.mapBuffers.empty() || !tTable.mapFeatures.empty() ||
         !tTable.mapXfers.empty();
}

/* Fills the four object counts of a control interface's record of open
 * objects (CorSimOpenCounts, CorArvOpenCounts), which name them alike. */
template <typename TCounts, typename TDevice, typename TBuffer, typename TFeature, typename TXfer>
void CamLibCountOpen(const tCamLibHandleTable<TDevice, TBuffer, TFeature, TXfer> &tTable, TCounts *ptCounts) {
  ptCounts->ulDevices = static_cast<uint32_t>(tTable.mapDevices.size());
  ptCounts->ulBuffers = static_cast<uint32_t>(tTable.mapBuffers.size());
  ptCounts->ulTransfers = static_cast<uint32_t>(tTable.mapXfers.size());
  ptCounts->ulFeatures = static_cast<uint32_t>(tTable.mapFeatures.size());
}

#endif /* FENNICK_CAMLIB_HANDLE_TABLE_H */
