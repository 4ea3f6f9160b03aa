// Small records in the back end's shapes, for the store's tests and benches.
import type { AppError, ConvertOptions, FileView, JobInfo, RenderedEvent, RenderFailedEvent } from "../src/bindings";

export const appError = (code = "core.io"): AppError => ({
  kind: "io",
  code,
  message: code,
  detail: null,
  hint: null,
  texts: [],
});

export const options = (over: Partial<ConvertOptions> = {}): ConvertOptions =>
  ({ page_size: "Letter", margins: "Normal", body_size_pt: 11, ...over }) as ConvertOptions;

export const file = (id: number, over: Partial<FileView> = {}): FileView => ({
  id,
  name: `f${id}.md`,
  folder: null,
  kind: "Markdown",
  pages: null,
  data: null,
  converts: true,
  output_name: `f${id}.pdf`,
  renamed: false,
  status: "Ready",
  reason: null,
  ...over,
});

export const rendered = (rev: number, over: Partial<RenderedEvent> = {}): RenderedEvent => ({
  job: 1,
  doc: 1,
  rev,
  pages: [{ w_pt: 612, h_pt: 792 }],
  warnings: [],
  source: { kind: "Markdown" } as RenderedEvent["source"],
  images: null,
  title: "T",
  ...over,
});

export const renderFailed = (rev: number, over: Partial<RenderFailedEvent> = {}): RenderFailedEvent => ({
  job: 1,
  doc: 1,
  rev,
  error: { code: "engine.render" } as RenderFailedEvent["error"],
  ...over,
});

export const jobInfo = (over: Partial<JobInfo> = {}): JobInfo => ({
  job: 1,
  mode: "Single",
  files: [file(1)],
  selected: 1,
  doc: 1,
  file_name: "f1.md",
  kind: "Markdown",
  options: options(),
  rev: 1,
  output: { folder: "/tmp" } as unknown as JobInfo["output"],
  auto_page_numbers: true,
  rendered: null,
  failed: null,
  skipped: null,
  busy: false,
  paste: null,
  large: null,
  scan: null,
  ...over,
});
