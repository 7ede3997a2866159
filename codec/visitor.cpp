#include "codec/visitor.h"

#if BN_VISITS
namespace bn {
namespace png {

WalkVisitor* g_walk_visitor = nullptr;

}  // namespace png
}  // namespace bn
#endif
