// The ENTITIES section of a large drawing converted by worker threads.
//
// A feeder thread reads the file ahead in the reader's own 8192-byte blocks
// (the same bytes, in the same order, that the one-pass reader reads; 32
// blocks filled by one read where the file layer gives the same for one
// large read as for many small ones) and cuts the section into chunks at groups
// "0" + an entity name such as LINE or INSERT. Such a pair of lines can
// only be a group 0: read the other way round, the entity name would be a
// code line, which the reader refuses. A cut is a guess all the same until
// it is checked: each worker converts its chunk from a state like the
// run's at the start of the section (tables, settings, record templates;
// empty scratch stores) into an element buffer of records, each with the
// line count at which it was written, and the cut after it holds when the
// worker's entity loop comes to rest exactly on the group there. The run's
// thread takes the buffers in file order and writes their records as the
// one-pass reader would, so that the output buffer, the size limit and a
// failing write behave the same (a chunk's writes in one call where the
// layer writes them as it would write each in turn); it makes no read of
// its own, and the file layer is called from both threads at once only
// where it says it can be.
//
// The reading for later releases keeps paper space aside while the model
// space is empty. Its workers send the records of paper-space entities to
// a paper file of their own and mark those entities; the run takes each
// one through the section loop's own steps in file order, so that whether
// paper space goes to the paper file or is discarded, the bytes that count
// against the size limit and the tally at the section's end are the
// one-pass reader's.
//
// Whatever a chunk does not settle cleanly (an error, a cut that lands
// inside an entity, the end of the section, the size limit within reach,
// a read-over table that overflows) is handed back to the one-pass reader,
// which converts from the start of that chunk to the end of the section:
// every status and "last line processed" is then the one-pass reader's own.
//
// Memory: at most 2 chunks per worker in flight, each holding its share of
// the drawing (chunkBytes and the reads up to the next cut, which is looked
// for over at most 4 x chunkBytes) and its element buffer (at most
// 4 x chunkBytes + 1 MiB, and 12 bytes a record); past either bound the
// rest goes to the one-pass reader. With the default 256 KiB chunks a
// worker holds about 1 MiB for drawings like the generator's, and at most
// about 7 MiB; its conversion state is 280 KB more. The blocks come in
// slabs of 32 (256 KiB) and are used again once no chunk needs them.
#pragma once

#include <memory>

#include "reader/conversion_state.h"

namespace dxfkrd {

class BlockSlabs;
class ReadAheadFiles;

// One ENTITIES section, converted in parallel where it pays. It lives
// until the run has read the group after the section, since the blocks read
// ahead are served from it; it gives the state its file layer back when it
// goes.
class ParallelEntities {
 public:
  explicit ParallelEntities(ConversionState& cs);
  ~ParallelEntities();
  ParallelEntities(const ParallelEntities&) = delete;
  ParallelEntities& operator=(const ParallelEntities&) = delete;

  // Converts the section whose "2 ENTITIES" group was just read, as
  // onePass (the section's one-pass reader) does, leaving the same state:
  // the same status, line count, read-over counts and records written,
  // with 0 ENDSEC current on success. Small drawings, one core,
  // entityWorkers.threads == 1 and a run with an observer go straight to
  // onePass; after a failed parallel pass onePass is called with the
  // status set, to close what the section opened.
  void Convert(void (*onePass)(ConversionState& cs));

 private:
  ConversionState& cs_;
  FileLayer* runFiles_ = nullptr;
  std::unique_ptr<BlockSlabs> slabs_;  // the blocks that readAhead_ serves
  std::unique_ptr<ReadAheadFiles> readAhead_;
};

}  // namespace dxfkrd
