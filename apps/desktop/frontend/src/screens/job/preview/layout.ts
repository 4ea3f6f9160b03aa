// The preview's geometry: pages laid out one under another from their sizes
// in points, the zoom scales, which pages to load and which is in view.
import { PREVIEW_WIDTHS } from "../../../bindings";
import type { Zoom } from "../../../store/windowState";

/** CSS pixels per point at actual size: 96 to the inch over 72. */
export const ACTUAL_SCALE = 96 / 72;
export const MIN_SCALE = 0.05;
export const PAGE_GAP_OUTER = 24;
export const PAGE_GAP = 16;
/** Width and height kept free around a page when fitting. */
export const FIT_MARGIN = 48;
export const EMPTY_TOTAL = 48;
/** The viewport height assumed before the first measurement. */
export const ASSUMED_VIEWPORT = 800;
export const PAGE_INDICATOR_MS = 1000;

export type Size = { width: number; height: number };
export type PageBox = { w_pt?: number | null; h_pt?: number | null };
export type Layout = { scale: number; tops: number[]; widths: number[]; heights: number[]; total: number };

const side = (v: number | null | undefined) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export function zoomScale(mode: Zoom, pages: PageBox[], size: Size): number {
  if (pages.length === 0 || size.width <= 0) return ACTUAL_SCALE;
  let w = 0;
  let h = 0;
  for (const p of pages) {
    w = Math.max(w, side(p.w_pt));
    h = Math.max(h, side(p.h_pt));
  }
  if (mode === "actual") return ACTUAL_SCALE;
  // Pages without any width (or height) give no bound: actual size stands in.
  const fitWidth = w > 0 ? Math.max(MIN_SCALE, (size.width - FIT_MARGIN) / w) : ACTUAL_SCALE;
  if (mode === "fit-width") return fitWidth;
  const fitHeight = h > 0 ? (size.height - FIT_MARGIN) / h : Infinity;
  return Math.max(MIN_SCALE, Math.min(fitWidth, fitHeight));
}

const modes: Zoom[] = ["fit-page", "fit-width", "actual"];
const EPSILON = 0.000000001;

export function stepZoom(mode: Zoom, direction: number, pages: PageBox[], size: Size): Zoom {
  // Array.prototype.sort is stable: equal scales keep the order above.
  const scaled = modes.map((m) => ({ m, s: zoomScale(m, pages, size) })).sort((a, b) => a.s - b.s);
  const c = zoomScale(mode, pages, size);
  if (direction > 0) return scaled.find((x) => x.s > c + EPSILON)?.m ?? mode;
  let below: Zoom = mode;
  for (const x of scaled) if (x.s < c - EPSILON) below = x.m;
  return below;
}

export function layoutPages(pages: PageBox[], scale: number): Layout {
  const n = pages.length;
  const tops = new Array<number>(n);
  const widths = new Array<number>(n);
  const heights = new Array<number>(n);
  let y = PAGE_GAP_OUTER;
  for (let i = 0; i < n; i++) {
    const p = pages[i] as PageBox;
    const height = Math.round(side(p.h_pt) * scale);
    tops[i] = y;
    widths[i] = Math.round(side(p.w_pt) * scale);
    heights[i] = height;
    y += height + PAGE_GAP;
  }
  return { scale, tops, widths, heights, total: n > 0 ? y - PAGE_GAP + PAGE_GAP_OUTER : EMPTY_TOTAL };
}

/** The first index for which `holds` is true, for a test that is false then true; the count when none. */
function firstWhere(count: number, holds: (i: number) => boolean): number {
  let lo = 0;
  let hi = count;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (holds(mid)) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

/** The pages one screen above to two screens below the visible part, as [first, last]. */
export function visibleRange(layout: Layout, scrollTop: number, viewport: number): [number, number] | null {
  const { tops, heights } = layout;
  const n = tops.length;
  const from = scrollTop - viewport;
  const to = scrollTop + 2 * viewport;
  // Tops and bottoms both ascend: two binary searches find the band.
  const first = firstWhere(n, (i) => (tops[i] as number) + (heights[i] as number) >= from);
  const last = firstWhere(n, (i) => (tops[i] as number) > to) - 1;
  return first <= last ? [first, last] : null;
}

/** The last page whose top is at most the middle of the view; 0 when there is none. */
export function currentPage(layout: Layout, scrollTop: number, viewport: number): number {
  const { tops } = layout;
  const middle = scrollTop + viewport / 2;
  return Math.max(0, firstWhere(tops.length, (i) => (tops[i] as number) > middle) - 1);
}

export function keepScroll(scrollTop: number, oldTotal: number, newTotal: number): number {
  return oldTotal <= 0 ? 0 : Math.round((scrollTop / oldTotal) * newTotal);
}

export function snapPreviewWidth(w: number): number {
  for (const width of PREVIEW_WIDTHS) if (width >= w) return width;
  return PREVIEW_WIDTHS[PREVIEW_WIDTHS.length - 1] as number;
}

export function previewWidthFor(cssWidth: number, ratio: number | undefined): number {
  return snapPreviewWidth(Math.ceil(cssWidth * Math.max(1, ratio ?? 1)));
}

export type PageAddress = { job: number; doc: number; rev: number; page: number };

export function previewAddress(base: string, { job, doc, rev, page }: PageAddress, width: number): string {
  return `${base}/${job}/${doc}/${rev}/${page}.png?w=${width}`;
}
