/*
 * Default answers for a source that supports neither writing nor a memory map.
 */
#include "source/data_source.h"

namespace tav {

bool DataSource::write(Address, Size, const Byte*, std::string& error) {
    error = "The source cannot be written";
    return false;
}

bool DataSource::readMemoryMap(MemoryMap&) const {
    return false;
}

} // namespace tav
