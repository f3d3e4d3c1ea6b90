/*
 * Holds the single process-wide Endpoints setting behind endpoints() and EndpointsScope.
 */
#include "registries/endpoints.h"

namespace vantorel::registry {

Setting<Endpoints>& endpoints_setting() {
  static Setting<Endpoints> s;
  return s;
}

}  // namespace vantorel::registry
