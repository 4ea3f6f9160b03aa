// Which lines of a long list meet the view: the window cut by every ancestor
// that clips its content (a panel that scrolls may sit inside another).
import { useEffect, useState, type MutableRef } from "preact/hooks";
import { visibleRange, WINDOW_FROM, type LineRange } from "./geometry";

const clipping = new Set(["auto", "scroll", "hidden", "clip"]);

function clippingAncestors(element: HTMLElement): HTMLElement[] {
  const found: HTMLElement[] = [];
  for (let node = element.parentElement; node !== null; node = node.parentElement) {
    if (clipping.has(getComputedStyle(node).overflowY)) found.push(node);
  }
  return found;
}

/** Every line while the list is short; for a long one the lines near the view, followed as it scrolls. */
export function useVisibleRange(list: MutableRef<HTMLElement | null>, offsets: Float64Array): LineRange {
  const count = offsets.length - 1;
  const windowed = count > WINDOW_FROM;
  const [range, setRange] = useState<LineRange>(() => ({ from: 0, to: windowed ? Math.min(count, 40) : count }));

  useEffect(() => {
    const element = list.current;
    if (!windowed || element === null) {
      setRange((r) => (r.from === 0 && r.to === count ? r : { from: 0, to: count }));
      return;
    }
    const clips = clippingAncestors(element);
    const update = () => {
      let top = 0;
      let bottom = window.innerHeight;
      for (const clip of clips) {
        const box = clip.getBoundingClientRect();
        top = Math.max(top, box.top);
        bottom = Math.min(bottom, box.bottom);
      }
      const next = visibleRange(offsets, top - element.getBoundingClientRect().top, Math.max(0, bottom - top));
      setRange((r) => (r.from === next.from && r.to === next.to ? r : next));
    };
    update();
    // Scroll events do not bubble; caught on the way down they come from every scroller.
    document.addEventListener("scroll", update, { capture: true, passive: true });
    window.addEventListener("resize", update);
    const sizes = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(update);
    for (const clip of clips) sizes?.observe(clip);
    return () => {
      document.removeEventListener("scroll", update, { capture: true });
      window.removeEventListener("resize", update);
      sizes?.disconnect();
    };
  }, [list, offsets, windowed, count]);

  return range;
}
