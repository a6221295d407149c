#include "solver/blktri.h"

namespace kosa {
struct Blktri::Impl {};
Blktri::Blktri() = default;
Blktri::~Blktri() = default;
void Blktri::operator()(int, int, int, const float*, const float*, const float*, int, int, const float*, const float*, const float*, int, float*, int& ierror, float*) { ierror = 0; }
}  // namespace kosa
