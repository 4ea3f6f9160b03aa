// The pages of the shown document, one under another, in a scrolling area.
// Only pages from one screen above to two screens below the view get an
// image, the first page before all others, at a width the back end keeps.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { formatNumber, t } from "../../../i18n/messages";
import { transport } from "../../../invoke";
import { SegmentedChoice, Spinner, type ChoiceOption } from "../../../kit";
import { windowStore } from "../../../store/stores";
import { useStore } from "../../../store/useStore";
import { isStaleShown, type Zoom } from "../../../store/windowState";
import {
  ASSUMED_VIEWPORT,
  currentPage,
  FIT_MARGIN,
  keepScroll,
  layoutPages,
  PAGE_INDICATOR_MS,
  previewAddress,
  previewWidthFor,
  visibleRange,
  zoomScale,
  type PageBox,
  type Size,
} from "./layout";
import { PreviewPage } from "./PreviewPage";

/** The last size any pane measured; the zoom keys read it after the pane is gone too. */
let lastMeasured: Size = { width: 0, height: 0 };
export const lastPreviewSize = (): Size => lastMeasured;

const noPages: PageBox[] = [];

function sameRange(a: [number, number] | null, b: [number, number] | null): boolean {
  return a === b || (a !== null && b !== null && a[0] === b[0] && a[1] === b[1]);
}

export function PreviewPane() {
  const job = useStore(windowStore, (s) => s.job?.job ?? null);
  const doc = useStore(windowStore, (s) => s.job?.doc ?? 0);
  const shown = useStore(windowStore, (s) => s.shown);
  const zoom = useStore(windowStore, (s) => s.zoom);
  const spinner = useStore(windowStore, (s) => s.spinner);
  const stale = useStore(windowStore, isStaleShown);
  const [base] = useState(() => transport().previewBase());

  const area = useRef<HTMLDivElement>(null);
  const scrollTop = useRef(0);
  const [size, setSize] = useState<Size>({ width: 0, height: 0 });
  const [firstSettled, setFirstSettled] = useState(false);
  const [settleFirst] = useState(() => () => setFirstSettled(true));
  const [scrolling, setScrolling] = useState(false);
  const observing = typeof ResizeObserver !== "undefined";

  useEffect(() => {
    const element = area.current;
    if (element === null || !observing) return;
    const measure = () => {
      const next = { width: element.clientWidth, height: element.clientHeight };
      lastMeasured = next;
      setSize((old) => (old.width === next.width && old.height === next.height ? old : next));
    };
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    measure();
    return () => observer.disconnect();
  }, []);

  const pages = shown?.pages ?? noPages;
  const layout = useMemo(() => layoutPages(pages, zoomScale(zoom, pages, size)), [pages, zoom, size]);
  const viewport = size.height > 0 ? size.height : ASSUMED_VIEWPORT;
  const measured = size.width > 0 || !observing;

  const bandOf = () => (measured ? visibleRange(layout, scrollTop.current, viewport) : null);
  const [range, setRange] = useState<[number, number] | null>(null);
  const [current, setCurrent] = useState(0);

  // A new total height keeps the view at the same relative place, before it is painted.
  const lastTotal = useRef(layout.total);
  useLayoutEffect(() => {
    const old = lastTotal.current;
    lastTotal.current = layout.total;
    if (old !== layout.total) {
      const top = keepScroll(scrollTop.current, old, layout.total);
      scrollTop.current = top;
      if (area.current !== null) area.current.scrollTop = top;
    }
    const band = bandOf();
    setRange((r) => (sameRange(r, band) ? r : band));
    setCurrent(currentPage(layout, scrollTop.current, viewport));
  }, [layout, viewport, measured]);

  const indicator = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (indicator.current !== null) clearTimeout(indicator.current);
    },
    [],
  );
  const onScroll = (event: Event) => {
    scrollTop.current = (event.currentTarget as HTMLElement).scrollTop;
    const band = bandOf();
    setRange((r) => (sameRange(r, band) ? r : band));
    setCurrent(currentPage(layout, scrollTop.current, viewport));
    setScrolling(true);
    if (indicator.current !== null) clearTimeout(indicator.current);
    indicator.current = setTimeout(() => setScrolling(false), PAGE_INDICATOR_MS);
  };

  const labels = useMemo(
    () => pages.map((_, i) => t("preview.page_label", { page: formatNumber(i + 1) })),
    [pages.length],
  );
  let widest = 0;
  for (const w of layout.widths) widest = Math.max(widest, w);
  const contentWidth = Math.max(size.width, widest + FIT_MARGIN);
  const ratio = typeof devicePixelRatio === "number" ? devicePixelRatio : 1;
  const drawn = job !== null && shown !== null;

  const zoomOptions: ChoiceOption<Zoom>[] = [
    { value: "fit-width", label: t("preview.zoom_fit_width") },
    { value: "fit-page", label: t("preview.zoom_fit_page") },
    { value: "actual", label: t("preview.zoom_actual") },
  ];

  return (
    <div class="relative min-h-0 flex-1" data-slot="preview-pane">
      <div
        ref={area}
        tabIndex={0}
        onScroll={onScroll}
        class="absolute inset-0 overflow-auto bg-muted outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50"
      >
        <div
          aria-busy={stale ? true : undefined}
          data-dimmed={stale ? "" : undefined}
          class={"relative transition-opacity duration-150 " + (stale ? "opacity-50" : "opacity-100")}
          style={{ height: `${layout.total}px`, width: `${contentWidth}px` }}
        >
          {drawn &&
            layout.tops.map((top, i) => {
              const width = layout.widths[i] as number;
              const inRange = range !== null && i >= range[0] && i <= range[1];
              const mayLoad = i === 0 || firstSettled || (range !== null && range[0] !== 0);
              const src =
                inRange && mayLoad
                  ? previewAddress(base, { job, doc, rev: shown.rev, page: i }, previewWidthFor(width, ratio))
                  : null;
              return (
                <PreviewPage
                  key={i}
                  top={top}
                  left={(contentWidth - width) / 2}
                  width={width}
                  height={layout.heights[i] as number}
                  src={src}
                  label={labels[i] as string}
                  onSettled={i === 0 ? settleFirst : undefined}
                />
              );
            })}
        </div>
      </div>
      <div class="absolute top-2 right-4 flex max-w-[calc(100%-2rem)] justify-end">
        <SegmentedChoice
          label={t("preview.zoom")}
          value={zoom}
          options={zoomOptions}
          onChange={(value) => windowStore.getState().dispatch({ type: "zoom", zoom: value })}
          className="w-auto bg-background/90 shadow-sm"
        />
      </div>
      {spinner && (
        <div class="pointer-events-none absolute top-1/2 left-1/2 -translate-x-1/2 -translate-y-1/2 rounded-full bg-background/90 p-3 shadow-md">
          <Spinner label={t("preview.updating")} className="size-6" />
        </div>
      )}
      {scrolling && pages.length > 1 && (
        <div class="pointer-events-none absolute bottom-4 left-1/2 -translate-x-1/2 rounded-full bg-foreground/80 px-3 py-1 text-xs text-background">
          {t("preview.page_of", { page: formatNumber(current + 1), count: formatNumber(pages.length) })}
        </div>
      )}
    </div>
  );
}
