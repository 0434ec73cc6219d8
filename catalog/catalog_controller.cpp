#include "catalog/catalog_controller.h"

#include <utility>

namespace vontra {

CatalogController::CatalogController(Dependencies deps) : deps_(std::move(deps)) {}

// The catalog replaces this; meanwhile a start screen "catalog" ends at once.
void CatalogController::on_open_program_database() { deps_.startup_done_event->set(); }

}  // namespace vontra
