/*
 * Defines each clip function with the clips' signature, ignoring the time argument and returning a
 * new 160 by 100 Canvas, so no scene is rendered.
 */
#include "content.h"
// The time parameter is unnamed because no body reads it, so every call returns the same size
// whatever t is.
Canvas SaabBarrierCrash(float) { return Canvas(160, 100); }
Canvas BlueCarCrash(float) { return Canvas(160, 100); }
Canvas CarFlip(float) { return Canvas(160, 100); }
Canvas JetFlyPast(float) { return Canvas(160, 100); }
Canvas JetThroughClouds(float) { return Canvas(160, 100); }
Canvas BoatFlip(float) { return Canvas(160, 100); }
Canvas BoatFlipClose(float) { return Canvas(160, 100); }
Canvas Fire(float) { return Canvas(160, 100); }
Canvas BikeJump(float) { return Canvas(160, 100); }
Canvas RallySlide(float) { return Canvas(160, 100); }
Canvas EstateOnTwoWheels(float) { return Canvas(160, 100); }
Canvas StockCarOval(float) { return Canvas(160, 100); }
