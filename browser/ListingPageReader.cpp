/*
 * Defines the abstract listing page reader's virtual destructor out of line, defaulted.
 */
#include "ListingPageReader.h"

namespace hvx {

ListingPageReader::~ListingPageReader() = default;

} // namespace hvx
