/*
 * Draws the ad network's current ads through the overlay each frame and passes a press of the
 * close button back to the network. It keeps no state: what is shown, and whether it can be
 * closed, is read afresh from OnScreen.
 */
#include "platform/ads/ad_placeholders.h"

#include <cmath>
#include <string>

#include "platform/ads/ads.h"
#include "platform/ui/overlay.h"

namespace fl {

void AdPlaceholders::OnLateFrame(Engine& engine) {
  AdNetwork* net = engine.Find<AdNetwork>();
  Overlay* overlay = engine.Find<Overlay>();
  if (!net || !overlay) return;
  // Ad rectangles are in 1280x720 reference pixels; on a 1920x1080 screen both factors are 1.5.
  float sx = overlay->screenWidth() / 1280.0f, sy = overlay->screenHeight() / 720.0f;
  auto toScreen = [&](const Rect& r) { return Rect{r.x * sx, r.y * sy, r.width * sx, r.height * sy}; };

  OverlayStyle banner = OverlayStyle::DefaultBox();
  banner.background = {0.96f, 0.96f, 0.90f, 0.95f};
  banner.outline = {0.85f, 0.55f, 0.10f, 1};
  banner.textColor = {0.25f, 0.25f, 0.25f, 1};
  banner.fontSize = 13 * sy;
  OverlayStyle page = OverlayStyle::DefaultBox();
  page.background = {0.05f, 0.06f, 0.08f, 0.97f};
  page.textColor = {0.9f, 0.9f, 0.9f, 1};
  page.fontSize = 28 * sy;
  OverlayStyle close = OverlayStyle::DefaultButton();
  close.fontSize = 20 * sy;
  close.background = {0.85f, 0.45f, 0.10f, 0.95f};

  // OnScreen returns its own list, so closing an ad inside the loop does not disturb it. Banners
  // come first in that list and full-screen pages are drawn over them.
  for (const AdOnScreen& ad : net->OnScreen()) {
    Rect r = toScreen(ad.rect);
    if (ad.kind == AdOnScreen::Kind::Banner) {
      overlay->Box(r, "AD  (simulated banner " + std::to_string(static_cast<int>(ad.rect.width)) + "x" +
                          std::to_string(static_cast<int>(ad.rect.height)) + ")",
                   banner);
      continue;
    }
    const char* what = ad.kind == AdOnScreen::Kind::Video          ? "Video advertisement (simulated)"
                       : ad.kind == AdOnScreen::Kind::Interstitial ? "Advertisement (simulated)"
                                                                   : "Rewarded advertisement (simulated)";
    overlay->Box(r, what, page);
    if (!ad.closable) {
      OverlayStyle wait = close;
      wait.background = {0.2f, 0.2f, 0.2f, 0.9f};
      Rect box{r.x + r.width - 170 * sx, r.y + 20 * sy, 150 * sx, 50 * sy};
      // Rounding up keeps the count from reaching 0 early: 4.2 s left reads as 5.
      overlay->Box(box, "Skip in " + std::to_string(static_cast<int>(std::ceil(ad.closableIn))), wait);
    } else {
      // Same place as the countdown box, which turns into the button once the ad is closable.
      Rect button{r.x + r.width - 170 * sx, r.y + 20 * sy, 150 * sx, 50 * sy};
      if (overlay->Button(button, ad.kind == AdOnScreen::Kind::Video ? "Skip" : "Close", close))
        net->CloseFullScreenAd();
    }
  }
}

}  // namespace fl
