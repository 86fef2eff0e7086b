// Endowment moments: product chain of the normalised factors, one final scaling, then the
// Bernoulli mixture with the probability of occurrence.
#include "moments/endowment.h"

namespace endow {

EndowmentMoments ENDMOM(const std::array<MOMENTS, 4>& NMOM, const std::array<double, 4>& SCALE,
                        double PO) {
  MOMENTS R = PRODMO(NMOM[0], MOMENTS{0.01, 0.0, 0.0, 0.0});
  double SC = SCALE[0];
  for (std::size_t k = 1; k < 4; ++k) {
    R = PRODMO(R, NMOM[k]);
    SC = SCALE[k] * SC;
  }
  EndowmentMoments e;
  e.UMOM = PRODMO(R, MOMENTS{SC, 0.0, 0.0, 0.0});
  e.USHAPE = SHAPE(e.UMOM);
  e.EMOM = UNCMO(e.UMOM, PO);
  e.ESHAPE = SHAPE(e.EMOM);
  return e;
}

double QUNC(double P, double PO) { return P * PO + (1.0 - PO); }

}  // namespace endow
