// A parse-only reader on dime, for bench/compare: reads a DXF file into
// dime's model and counts its entities. It is measured against the
// converter and is never part of the product.
//
// Usage: dime_parse FILE
#include <cstdio>

#include <dime/Input.h>
#include <dime/Model.h>
#include <dime/State.h>
#include <dime/entities/Entity.h>

namespace {

bool CountEntity(const dimeState*, dimeEntity*, void* data) {
  ++*static_cast<long*>(data);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: dime_parse FILE\n");
    return 2;
  }
  dimeInput input;
  if (!input.setFile(argv[1])) {
    std::fprintf(stderr, "dime_parse: cannot open %s\n", argv[1]);
    return 1;
  }
  dimeModel model;
  if (!model.read(&input)) {
    std::fprintf(stderr, "dime_parse: cannot read %s (line %d)\n", argv[1], input.getFilePosition());
    return 1;
  }
  long entities = 0;
  model.traverseEntities(CountEntity, &entities, false, true, false);
  std::printf("entities %ld\n", entities);
  return 0;
}
