// The page's bindings to the back end. Written by dvx-bindings from the type
// descriptions and the command catalogue: do not edit; run
//     build/bin/dvx-bindings apps/desktop/frontend/src/bindings.ts
// after a change to either.
//
// The front end's module "./invoke" provides one function:
//     invoke(command: string, args: Record<string, unknown>): Promise<unknown>
// It sends the command with its arguments (keys exactly as given here, in
// lowerCamelCase) and resolves with the reply's JSON value. When the back end
// answers with an error reply, it rejects with that reply's JSON value (an
// `AppError` object, never an `Error`); any other failure rejects with an
// `Error`, which the wrappers pass on.
//
// With events, it also provides `transport()`, whose
//     listen(event: string, label: string | null, handler: (payload: unknown) => void): Promise<Unlisten>
// calls the handler with each event's JSON payload (for one window's label,
// or null for every target) and resolves, once listening, with the function
// that stops it.
import { invoke, transport, type Unlisten } from "./invoke";

/** A fallible command's answer. */
export type Result<T, E> = { status: "ok"; data: T } | { status: "error"; error: E };

async function attempt<T, E>(command: string, args: Record<string, unknown>): Promise<Result<T, E>> {
  try {
    return { status: "ok", data: (await invoke(command, args)) as T };
  } catch (e) {
    if (e instanceof Error) throw e;
    return { status: "error", error: e as E };
  }
}

// Types, in the order the catalogue first names them.

/** (dorvex_desktop_lib::info::AppInfo) */
export type AppInfo = {
  /** The engine's name, version, target operating system and target architecture. */
  engine: EngineInfo;
  /** The application's version. */
  appVersion: string;
  /** The window shell's version. */
  shellVersion: string;
  /** The operating system's name. */
  osName: string;
  /** The operating system's version. */
  osVersion: string;
  /** The application can stay open with no window, so Settings offers Keep running. */
  canKeepRunning: boolean;
};

/**
 * The identity of the conversion engine, reported to the front end by the heartbeat.
 * (dorvex_core::EngineInfo)
 */
export type EngineInfo = {
  name: string;
  version: string;
  targetOs: string;
  targetArch: string;
};

/** (dorvex_desktop_lib::error::AppError) */
export type AppError = {
  /** The class of the failure. */
  kind: string;
  /** The catalogue code; the message key is "error." followed by it. */
  code: string;
  /** The message in the interface language of the moment. */
  message: string;
  /** Plain technical text for diagnosis. */
  detail: string | null;
  /** What the user can do about it, for files that the application does not convert. */
  hint: string | null;
  /** The message and hint in every language, English first. */
  texts: ErrorText[];
};

/** An error's words in one language. (dorvex_engine::events::ErrorText) */
export type ErrorText = {
  lang: Lang;
  message: string;
  hint: string | null;
};

/**
 * A language the application speaks; its code also names its message catalogue.
 * (dorvex_core::i18n::Lang)
 */
export type Lang =
  | "en"
  | "es";

/**
 * What the front end needs to show a job; `rendered` or `failed` holds the active document's latest
 * published outcome, so that a window that missed the render event still catches up by asking for
 * the job's info. (dorvex_engine::info::JobInfo)
 */
export type JobInfo = {
  job: JobId;
  mode: JobMode;
  files: FileView[];
  /** The file selected in the list; absent when none is. */
  selected: FileId | null;
  /**
   * The document the preview shows: the selected file's id, or 0 for the merged PDF (MERGED_DOC).
   */
  doc: number;
  /**
   * The selected (or first) file's name, for the window title; for a job made from one folder, the
   * folder's name.
   */
  file_name: string;
  /** The input kind of the selected (or first) file. */
  kind: SourceKind;
  /** The latest requested options; the defaults when the job was opened. */
  options: ConvertOptions;
  /** The latest requested revision. */
  rev: Rev;
  /** Where Save writes: what the Output section shows. */
  output: OutputView;
  /** What Auto of the option page_numbers means for this job: false when `kind` is Image. */
  auto_page_numbers: boolean;
  /** The newest published successful render of the active document. */
  rendered: RenderedEvent | null;
  /** The newest published failed render of the active document. */
  failed: RenderFailedEvent | null;
  /** Present when the selected file can't be converted: why not. The preview says so. */
  skipped: ErrorView | null;
  /** A batch save is running or waiting for an answer. */
  busy: boolean;
  /** Present for a job made from pasted text. */
  paste: PasteInfo | null;
  /** Present while large files wait for the person's answer; nothing renders before it is given. */
  large: LargeQuestion | null;
  /** Present for a job made from folders: the scan section shown above the list. */
  scan: ScanView | null;
};

/** One open document (a job). Unique while the application runs. (dorvex_engine::ids::JobId) */
export type JobId = number;

/** How a job turns its files into PDFs. (dorvex_engine::files::JobMode) */
export type JobMode =
  /** One file, one PDF. */
  | "Single"
  /** One PDF per file, each saved next to its original by default. */
  | "Separate"
  /** One combined PDF, with a bookmark per file. */
  | "Merge";

/** One row of the file list. (dorvex_engine::files::FileView) */
export type FileView = {
  id: FileId;
  /** The file's name as the list shows it. */
  name: string;
  /**
   * In a job made from folders, the folders the file is listed under, between the scanned folder
   * and the file; absent at the top of the scanned folder and for a file outside any folder.
   * Consecutive rows with equal `folder` are grouped under one heading.
   */
  folder: string | null;
  /** The file's input kind; absent when the file was skipped before its kind was known. */
  kind: SourceKind | null;
  /** An added PDF's page count; absent for other files. */
  pages: number | null;
  /** For a data file, its data format as judged from its extension; absent for other files. */
  data: DataFormat | null;
  /**
   * The file becomes a PDF, or part of one, in the job's mode: false for a file that can't be
   * converted, and for a PDF file in any mode but Merge.
   */
  converts: boolean;
  /** The name of the PDF it is saved as in Separate mode, with ".pdf". */
  output_name: string;
  /** The person renamed this output. */
  renamed: boolean;
  /** The row's status chip. */
  status: FileStatus;
  /** Why the file failed or was skipped; absent otherwise. */
  reason: ErrorView | null;
};

/**
 * One file in a job's list. Stable while the job is open, whatever the order of the list. Numbered
 * from 1, because 0 is the wire id of the job's merged document. (dorvex_engine::ids::FileId)
 */
export type FileId = number;

/** (dorvex_core::kinds::SourceKind) */
export type SourceKind =
  | "Markdown"
  | "Text"
  | "Code"
  | "Table"
  | "Image"
  | "Pdf"
  /** LRC lyrics. */
  | "Lyrics"
  /** Jupyter notebooks. */
  | "Notebook"
  /** EPUB ebooks. */
  | "Ebook";

/** What a file that has a Readable view is read as. (dorvex_core::code_langs::DataFormat) */
export type DataFormat =
  | "Json"
  | "JsonLines"
  /** The XML family. */
  | "Xml";

/** A row's status chip. (dorvex_engine::files::FileStatus) */
export type FileStatus =
  | "Ready"
  | "Rendering"
  | "Saved"
  | "Failed"
  /**
   * The file can't be converted, or the person skipped it while saving; the row's `reason` says
   * why.
   */
  | "Skipped";

/**
 * An error as the front end sees it, with the same fields as the application error of a failed
 * command; `message` and `hint` are catalogue text; `hint` is always present (null when empty), so
 * that the front end's type has a single shape. (dorvex_engine::events::ErrorView)
 */
export type ErrorView = {
  /** The error's broad class: io, invalid, unsupported, render, internal, busy or cancelled. */
  kind: string;
  /** The error's code in the message catalogue, such as engine.render. */
  code: string;
  /** The catalogue text of the code in the current interface language. */
  message: string;
  /** A technical detail in plain English. */
  detail: string;
  /** The catalogue's hint for the code in the current language. */
  hint: string | null;
  /** The PDF-standard switches that would fix the error; both false for any other error. */
  turn_off: StandardSwitches;
  /** The message and hint in every interface language, English first. */
  texts: ErrorText[];
};

/**
 * The PDF-standard switches that the preview's error offers to turn off: the standards that
 * reported the problem. (dorvex_engine::error_standard::StandardSwitches)
 */
export type StandardSwitches = {
  /** Archival (PDF/A-2b) reported the problem. */
  pdf_a: boolean;
  /** Accessible, strict (PDF/UA-1) reported the problem. */
  pdf_ua: boolean;
};

/** (dorvex_core::options::ConvertOptions) */
export type ConvertOptions = {
  page_size: PageSize;
  orientation: Orientation;
  margins: Margins;
  body_font: BodyFont;
  /** Size of the body text in points, 9 to 14. */
  body_size_pt: number;
  page_numbers: AutoToggle;
  code_theme: CodeTheme;
  /** For a Markdown document without a level-1 heading, use the file name's stem as the title. */
  title_from_filename: boolean;
  md_front_matter: FrontMatter;
  encoding: EncodingChoice;
  text_style: TextStyle;
  /** Tab stops, in spaces, for plain text and code: 2, 4 or 8. */
  tab_width: number;
  read_as: ReadAs;
  image_placement: ImagePlacement;
  image_layout: ImageLayout;
  image_caption: ImageCaption;
  /** Downscale images to 200 dpi at their placed size; off keeps them as they are. */
  reduce_images: boolean;
  line_numbers: AutoToggle;
  pretty_json: AutoToggle;
  table_header: TableHeader;
  csv_delimiter: CsvDelimiter;
  row_stripes: boolean;
  row_numbers: boolean;
  /**
   * When a table too wide for the page is split into groups of columns, repeat the first column in
   * every group.
   */
  key_column: boolean;
  pdf_page_size: PdfPageSize;
  /** TeX-style math in Markdown: typeset it, or show it as source. */
  math: MathMode;
  pdf_a: boolean;
  pdf_ua: boolean;
  watermark: Watermark;
  header: HeaderFooter;
  footer: HeaderFooter;
  skip_first_page_hf: boolean;
  date_style: DateStyle;
  /**
   * Document title for the PDF's properties and the reader's title bar; when present it overrides
   * the title taken from the document. At most 300 characters.
   */
  title: string | null;
  author: string | null;
  lrc_timestamps: LrcTimestamps;
  lrc_order: LrcOrder;
  /**
   * A pause at least this long between two lyric lines starts a new stanza: 0 (off), 2, 4 or 8
   * seconds.
   */
  lrc_stanza_gap_s: number;
  /** JSON, JSON Lines and XML shown as code or as a readable document. */
  data_view: DataView;
  /**
   * Re-indent XML in the code view; `Auto` re-indents a well-formed file that looks minified. Only
   * the white space between tags changes.
   */
  pretty_xml: AutoToggle;
  xml_prefixes: XmlPrefixes;
  /** A notebook's code cells shown, or hidden for a report (text and outputs only). */
  nb_code: NbCode;
  nb_outputs: NbOutputs;
  /** Show the `In [n]:` and `Out [n]:` labels of notebook cells; ignored when code is hidden. */
  nb_prompts: boolean;
  /** Lines of one notebook output shown before a note: 0 (all), 50, 200 or 1000. */
  nb_output_max_lines: number;
  /**
   * Leave out what the notebook hides: hidden cells, Colab forms and Jupyter Book `remove-*` tags.
   */
  nb_respect_hidden: boolean;
};

/**
 * A page size, in the order of the size picker; the dimensions are portrait ones. `Orientation`
 * decides how the page is turned. (dorvex_core::page::PageSize)
 */
export type PageSize =
  | "Letter"
  | "A4"
  | "Legal"
  | "A3"
  | "A5"
  | "Tabloid"
  | "Executive"
  | "B5"
  | { Custom: { w_pt: number; h_pt: number } };

/** Page orientation; `Auto` resolves from the content. (dorvex_core::page::Orientation) */
export type Orientation =
  | "Auto"
  | "Portrait"
  | "Landscape";

/** The page margins; `Normal` is exactly 1 in for every page size. (dorvex_core::page::Margins) */
export type Margins =
  | "Narrow"
  | "Normal"
  | "Wide"
  /** Each side in points. */
  | { Custom: { top: number; right: number; bottom: number; left: number } };

/** (dorvex_core::options::BodyFont) */
export type BodyFont =
  | "Sans"
  | "Serif"
  | "Mono";

/** A three-way switch whose `Auto` depends on the file kind. (dorvex_core::options::AutoToggle) */
export type AutoToggle =
  | "Auto"
  | "On"
  | "Off";

/** (dorvex_core::options::CodeTheme) */
export type CodeTheme =
  | "Color"
  | "Grayscale"
  | "None";

/** (dorvex_core::options::FrontMatter) */
export type FrontMatter =
  | "Hide"
  | "Show";

/** (dorvex_core::options::EncodingChoice) */
export type EncodingChoice =
  | "Auto"
  /** An encoding label of the WHATWG Encoding Standard, such as `windows-1252`. */
  | { Named: string };

/** (dorvex_core::options::TextStyle) */
export type TextStyle =
  | "Auto"
  | "Document"
  | "Monospace";

/** (dorvex_core::options::ReadAs) */
export type ReadAs =
  | "Auto"
  | "Text"
  | "Markdown";

/** (dorvex_core::options::ImagePlacement) */
export type ImagePlacement =
  | "Fit"
  | "Fill"
  | "Original";

/** (dorvex_core::options::image::ImageLayout) */
export type ImageLayout =
  | "OnePerPage"
  | { ContactSheet: { cols: number; rows: number } };

/** (dorvex_core::options::ImageCaption) */
export type ImageCaption =
  | "None"
  | "FileName";

/** (dorvex_core::options::TableHeader) */
export type TableHeader =
  | "Auto"
  | "Yes"
  | "No";

/** (dorvex_core::options::CsvDelimiter) */
export type CsvDelimiter =
  | "Auto"
  | "Comma"
  | "Semicolon"
  | "Tab"
  | "Pipe";

/** (dorvex_core::options::PdfPageSize) */
export type PdfPageSize =
  | "Original"
  | "FitToChosen";

/** (dorvex_core::options::MathMode) */
export type MathMode =
  | "Typeset"
  | "Source";

/** (dorvex_core::options::Watermark) */
export type Watermark =
  | "None"
  | "Draft"
  | "Confidential"
  | "Copy"
  | { Custom: string };

/**
 * Template text for the three header or footer slots, with tokens such as `{page}`, which the
 * emitters parse. (dorvex_core::options::HeaderFooter)
 */
export type HeaderFooter = {
  left: string;
  center: string;
  right: string;
};

/** (dorvex_core::options::DateStyle) */
export type DateStyle =
  | "Iso"
  | "Long";

/**
 * Whether a lyric sheet, which is meant for reading, shows the times of its lines.
 * (dorvex_core::options::lyrics::LrcTimestamps)
 */
export type LrcTimestamps =
  | "Hide"
  | "Show";

/**
 * `Time` prints every line each time it is sung; `File` prints the file's lines once, in the order
 * they are written. (dorvex_core::options::lyrics::LrcOrder)
 */
export type LrcOrder =
  | "Time"
  | "File";

/**
 * `Code` is the code listing; the defaults saved in the settings can make `Readable` the choice for
 * new jobs. (dorvex_core::options::data::DataView)
 */
export type DataView =
  | "Code"
  | "Readable";

/**
 * Namespace prefixes on element and attribute names in an XML file's Readable view; the Code view
 * always shows the file as written. (dorvex_core::options::data::XmlPrefixes)
 */
export type XmlPrefixes =
  | "Show"
  | "Hide";

/**
 * `Hide` is report mode: the Markdown cells and the outputs only.
 * (dorvex_core::options::notebook::NbCode)
 */
export type NbCode =
  | "Show"
  | "Hide";

/** Whether code cells' outputs are shown. (dorvex_core::options::notebook::NbOutputs) */
export type NbOutputs =
  | "Show"
  | "Hide";

/**
 * A job's revision. It goes up on every change of what the job's document shows, its options
 * included. 0 outside a job. (dorvex_engine::ids::Rev)
 */
export type Rev = number;

/**
 * The Output section's content. Every path in it is for display only.
 * (dorvex_engine::output::OutputView)
 */
export type OutputView = {
  /** What the name field shows: the name as typed, blocked characters removed. */
  name_input: string;
  /** Set when the last edit of the name lost characters, saying why. */
  blocked: BlockReason | null;
  /** The name that will be saved, with .pdf. */
  file_name: string;
  /** The target folder's full path. */
  folder: string;
  /** The target folder's own name. */
  folder_name: string;
  /** The folder's path followed by `file_name`; it always ends with `file_name`. */
  path: string;
  /** A file with this name is there already. */
  exists: boolean;
  /** In Separate mode, the folder line shown instead of the one name. */
  separate: SeparateView | null;
};

/**
 * Why typed characters were left out of the name field.
 * (dorvex_core::naming::sanitize::BlockReason)
 */
export type BlockReason =
  | "InvalidChar"
  | "TooLong";

/**
 * Separate mode's output: how many PDFs, and the one folder they all go to (none: each PDF next to
 * its source file, or mirrored). (dorvex_engine::output::SeparateView)
 */
export type SeparateView = {
  /** How many PDFs will be written. */
  count: number;
  /** The full path of the one folder that all the PDFs go to. */
  folder: string | null;
  /** That folder's own name; absent together with `folder`. */
  folder_name: string | null;
  /** For a job with folders: whether Mirror is chosen. */
  mirror: boolean | null;
  /** The name of Mirror's folder for a job of one folder. */
  mirror_name: string | null;
};

/**
 * A revision was rendered and is the newest; its pages can be requested.
 * (dorvex_engine::events::RenderedEvent)
 */
export type RenderedEvent = {
  /** The job that was rendered. */
  job: JobId;
  /** Which document of the job: a file's id, or 0 for the merged PDF. */
  doc: number;
  /** The revision that was rendered. */
  rev: Rev;
  /** The size of each page of the rendered PDF, in page order. */
  pages: PageInfo[];
  /** The recoverable problems this render found. */
  warnings: WarningView[];
  /**
   * How the source was read: the kind it was read as, the detected encoding, the text style and the
   * choices that Auto made.
   */
  source: SourceFacts;
  /** The total image size before and after Reduce for sharing, when that option is on. */
  images: ImagesReduced | null;
  /**
   * The title derived for the document; the options panel's Title field shows it until the user
   * types a title.
   */
  title: string;
};

/** One page's size, in points. (dorvex_engine::convert::PageInfo) */
export type PageInfo = {
  /** Page width in points. */
  w_pt: number;
  /** Page height in points. */
  h_pt: number;
};

/**
 * A message for the front end. Its catalogue key is a prefix, a point and `code`, and `vars` fills
 * the key's `{name}` placeholders. A counted message also has `count`, from which the front end
 * picks the plural form and which it writes into `{count}`; `vars` holds the count written out too.
 * (dorvex_core::warning_view::WarningView)
 */
export type WarningView = {
  code: string;
  vars: Record<string, string>;
  count: number | null;
};

/**
 * What the front end shows about the document a render was made from.
 * (dorvex_engine::source::SourceFacts)
 */
export type SourceFacts = {
  /** The kind the document was read as, after the option read_as. */
  kind: SourceKind;
  /** The encoding that automatic detection found; absent for pasted text. */
  detected_encoding: string | null;
  /** The style a Text document was set in. */
  text_style: TextStyle | null;
  /** Whether a JSON file is pretty-printed; absent for every other file. */
  pretty_json: boolean | null;
  /** Whether an XML file is pretty-printed in Code view; absent for every other file. */
  pretty_xml: boolean | null;
  /** A CSV or TSV file's delimiter, one character; absent for every other file. */
  table_delimiter: string | null;
  /** Whether a CSV or TSV file's first row is its header; absent for every other file. */
  table_header: boolean | null;
  /** For a data file: whether it has a Readable view, and the view shown. */
  data: DataFacts | null;
};

/** What the options panel shows about a data file's views. (dorvex_engine::readable::DataFacts) */
export type DataFacts = {
  /** The data file's format. */
  format: DataFormat;
  /** The file has a Readable view. */
  readable: boolean;
  /**
   * Where the text stops being valid, as a line number from 1; absent when the text is valid, and
   * when it was refused only for being nested too deeply.
   */
  error_line: number | null;
  /** The view this render shows. */
  view: DataView;
};

/**
 * What Reduce for sharing did to a document's images, as the status line shows it.
 * (dorvex_engine::convert::ImagesReduced)
 */
export type ImagesReduced = {
  /** Total size of the document's images before reduction, such as "48 MB". */
  before: string;
  /** Total size after reduction, in the same form. */
  after: string;
};

/** The newest revision couldn't be rendered. (dorvex_engine::events::RenderFailedEvent) */
export type RenderFailedEvent = {
  job: JobId;
  doc: number;
  rev: Rev;
  error: ErrorView;
};

/** A paste job's state as the front end sees it. (dorvex_engine::paste::PasteInfo) */
export type PasteInfo = {
  /** The text differs from what was pasted: a new Paste asks first. */
  edited: boolean;
  /** The text differs from what was last saved: closing the window asks first. */
  unsaved: boolean;
  /** The paste is an image: there is no text to show or edit. */
  image: boolean;
  /** Text was pasted while an image was on the clipboard too. */
  image_too: boolean;
};

/**
 * The question to ask before large files are rendered, worded by the front end from these fields.
 * (dorvex_engine::large::LargeQuestion)
 */
export type LargeQuestion = {
  /** How many files wait. */
  files: number;
  /** Their total size, such as "48 MB". */
  size: string;
  /** About how many pages they make. */
  pages: number;
  /** Set when one table waits: its row count. */
  rows: number | null;
};

/** The scan section above the file list. (dorvex_engine::folder::ScanView) */
export type ScanView = {
  /** The job's scan options. */
  options: ScanOptions;
  /** The kinds offered a checkbox under File types, in the order of the kind table. */
  kinds: SourceKind[];
};

/**
 * How a folder is scanned; one set per job, used for every folder in it.
 * (dorvex_core::scan::ScanOptions)
 */
export type ScanOptions = {
  /** Look inside subfolders too. Off by default, so that a big folder never surprises. */
  subfolders: boolean;
  /** The kinds to list; a file of any other kind is left out of the job. */
  kinds: SourceKind[];
  /** Leave out hidden files and folders and the skipped build folders (`SKIPPED_FOLDERS`). */
  skip_hidden: boolean;
};

/**
 * What an options change did: its revision, and the job's info when files wait for the large-file
 * question (a Readable view can ask first), so that the front end can show the question.
 * (dorvex_engine::readable::OptionsSet)
 */
export type OptionsSet = {
  /** The revision that the change requested. */
  rev: Rev;
  /** The job's info when the change leaves files waiting for the large-file question. */
  info: JobInfo | null;
};

/**
 * A save step's outcome, the Output section and the file list afterwards (a file may exist now; a
 * batch changed the status chips), and whether the window should close (the after-save settings
 * "Open the PDF and close" and "Close the window"). (dorvex_desktop_lib::save_actions::SaveResult)
 */
export type SaveResult = {
  outcome: SaveOutcome;
  output: OutputView;
  files: FileView[];
  close_window: boolean;
};

/** What a save step ended in. (dorvex_engine::save::flow::SaveOutcome) */
export type SaveOutcome =
  /** The PDF is written; `path` is for display only. */
  | { status: "Saved"; file_name: string; path: string }
  /**
   * The person must choose before the flow goes on; the answer goes to job_save_with (a batch's to
   * job_save_answer).
   */
  | { status: "NeedsDecision"; kind: DecisionKind; file_name: string; folder: string; folder_name: string; keep_both_name: string | null; batch: BatchAsk | null }
  /** Nothing was written and nothing was left behind. */
  | { status: "Failed"; error: ErrorView }
  /** A batch save ended; the summary holds every file's outcome. */
  | { status: "Finished"; summary: BatchSummary };

/** The questions the save flow asks. (dorvex_engine::save::flow::DecisionKind) */
export type DecisionKind =
  /** A file with the PDF's name exists in the target folder: Keep Both, Replace, or Cancel. */
  | "Collision"
  /** The target folder can't be written: Choose Folder…, or Cancel. */
  | "Unwritable"
  /** The file that is being replaced is open in another app: Try Again, Keep Both, or Cancel. */
  | "InUse";

/** Where a batch save stands when it asks. (dorvex_engine::save::flow::BatchAsk) */
export type BatchAsk = {
  /** Files handled before the file that the question is about, and in all. */
  done: number;
  total: number;
  /** Files after this one that "Do this for all remaining files" would cover. */
  remaining: number;
};

/**
 * The end of a batch save: the counts and every file's outcome, in list order.
 * (dorvex_engine::files::BatchSummary)
 */
export type BatchSummary = {
  saved: number;
  failed: number;
  skipped: number;
  not_saved: number;
  cancelled: boolean;
  files: FileResult[];
};

/** (dorvex_engine::files::FileResult) */
export type FileResult = {
  id: FileId;
  name: string;
  outcome: FileOutcome;
};

/** How one file of a batch save ended. (dorvex_engine::files::FileOutcome) */
export type FileOutcome =
  | { status: "Saved"; file_name: string; path: string }
  | { status: "Failed"; error: ErrorView }
  /**
   * Not converted: the file can't be converted and `reason` says why, or the person chose Skip and
   * `reason` is absent.
   */
  | { status: "Skipped"; reason: ErrorView | null }
  /** The batch was cancelled before it got to this file. */
  | { status: "NotSaved" };

/**
 * An answer to a DecisionKind question; Cancel needs no call.
 * (dorvex_engine::save::flow::SaveDecision)
 */
export type SaveDecision =
  | "KeepBoth"
  | "Replace";

/** (dorvex_engine::batch::BatchAnswer) */
export type BatchAnswer = {
  choice: BatchChoice;
  /**
   * Do this for all remaining files: the same choice holds for the remaining files of the batch
   * that meet the same question; meant for collisions only.
   */
  apply_to_all: boolean;
};

/** An answer to a batch's question. (dorvex_engine::batch::BatchChoice) */
export type BatchChoice =
  /** Leave this file unsaved and go on with the next. */
  | "Skip"
  | "KeepBoth"
  /** Replace the existing file (a collision), or try again (a file in use). */
  | "Replace";

/** Where the folder dialog opens. (dorvex_desktop_lib::commands::save::FolderStart) */
export type FolderStart =
  /** The folder the PDF would go to now. */
  | "Current"
  /**
   * The user's Documents folder; chosen after the folder picked before turned out to be unwritable.
   */
  | "Documents";

/**
 * A window's intake as its page sees it: its job, read fresh when the view is made, and the error
 * of the last arrival if that failed. (dorvex_desktop_lib::intake::IntakeView)
 */
export type IntakeView = {
  /** The label of the window this view is about. */
  window: string;
  /** The window's job; null while it holds none. */
  job: JobInfo | null;
  /** Why the last arrival into this window failed; null when it did not. */
  error: AppError | null;
  /** Files are on their way to this window. */
  opening: boolean;
};

/**
 * The unit a size is shown in: inches for US sizes, millimetres for ISO ones.
 * (dorvex_core::page::Unit)
 */
export type Unit =
  | "Inch"
  | "Mm";

/**
 * One problem with one field; the message's catalogue key is `options.issue.<code>`, and `vars`
 * fills its placeholders. (dorvex_core::options_check::OptionIssue)
 */
export type OptionIssue = {
  field: OptionField;
  code: string;
  vars: Record<string, string>;
};

/**
 * The option fields a person can type a value into, plus the tab width and the stanza gap, and the
 * text fields of the extras. (dorvex_core::options_check::OptionField)
 */
export type OptionField =
  | "page_width"
  | "page_height"
  | "margin_top"
  | "margin_right"
  | "margin_bottom"
  | "margin_left"
  | "body_size"
  | "tab_width"
  | "watermark"
  | "header_left"
  | "header_center"
  | "header_right"
  | "footer_left"
  | "footer_center"
  | "footer_right"
  | "title"
  | "author"
  | "lrc_stanza_gap";

/** What the Settings screen shows. (dorvex_engine::settings::SettingsView) */
export type SettingsView = {
  settings: Settings;
  notice: SettingsNotice | null;
  /**
   * The size that "Use my region's paper size" picks on this computer: Letter or A4, by the
   * computer's region.
   */
  region_page_size: PageSize;
};

/** (dorvex_engine::settings::Settings) */
export type Settings = {
  schema_version: number;
  /** The options for new PDFs. Fields keep their Auto values unless the person picks one. */
  defaults: ConvertOptions;
  /**
   * The default page size follows the computer's region (Letter or A4) instead of the page size of
   * `defaults`.
   */
  use_region_paper_size: boolean;
  after_save: AfterSave;
  /** The PDF's name keeps the source's extension: notes.md becomes notes.md.pdf. */
  keep_original_extension: boolean;
  /** Keep running after the last window closes (a macOS behaviour). */
  keep_running: boolean;
  /**
   * Where the PDF of the last pasted text was saved. Kept by the engine; the Settings screen
   * neither shows nor changes it.
   */
  last_paste_folder: string | null;
  /**
   * The right-click menu item. Kept by the engine: only the right-click commands change it, so it
   * always matches the registry.
   */
  right_click: RightClick;
  /**
   * The interface language. Only the language command changes it, so that every window, menu and
   * job switches with it.
   */
  ui_language: UiLanguage;
  /**
   * Whether a language was ever chosen: on the first-run picker, in Settings, or by an installer's
   * seed. This alone decides whether the home window asks for a language first.
   */
  language_chosen: boolean;
};

/** What happens after a PDF is saved. (dorvex_engine::settings::AfterSave) */
export type AfterSave =
  /** A panel over the preview: Saved, Open PDF, Show in Folder. */
  | "ShowConfirmation"
  | "OpenPdfAndClose"
  | "CloseWindow";

/**
 * Whether the person wants "Save as PDF with Dorvex" in the right-click menu; asked once, on the
 * first launch. (dorvex_engine::settings::RightClick)
 */
export type RightClick =
  | "NotAsked"
  | "Enabled"
  | "Disabled";

/**
 * The setting Settings → Language: the operating system's language, or a chosen one.
 * (dorvex_engine::settings::UiLanguage)
 */
export type UiLanguage =
  /**
   * Follow the operating system: Spanish for any es-* locale of the operating system, else English.
   */
  | "System"
  | "En"
  | "Es";

/**
 * Something the person should be told once about their settings.
 * (dorvex_engine::settings::SettingsNotice)
 */
export type SettingsNotice =
  /** The settings file couldn't be read; it was set aside as settings.json.bak. */
  | "Recovered";

/**
 * What Settings → Language and Home's language picker show.
 * (dorvex_desktop_lib::language::LanguageView)
 */
export type LanguageView = {
  /** The stored choice: System, English or Spanish. */
  setting: UiLanguage;
  /** The language the choice means on this computer. */
  lang: Lang;
  /** A language was ever chosen; until then Home asks first. */
  chosen: boolean;
  /**
   * The language that System gives on this computer: the picker's suggestion, and the language
   * named in the System entry.
   */
  system: Lang;
  /** The pseudo-language is on; nothing in this application turns it on. */
  pseudo: boolean;
};

/** What Paste in a paste job did. (dorvex_engine::paste::PasteResult) */
export type PasteResult =
  /** The clipboard's text replaced the job's; `job` is the job's new state. */
  | { status: "Replaced"; job: JobInfo }
  /**
   * The text was edited: the front end must ask before replacing it. Nothing was read from the
   * clipboard.
   */
  | { status: "ConfirmReplace" };

/**
 * The result of an edit to a paste job's text: the revision that renders it, and the Output
 * section, whose name follows the text's first heading. (dorvex_engine::paste::TextUpdate)
 */
export type TextUpdate = {
  rev: Rev;
  output: OutputView;
};

/** What `window_close` did. (dorvex_desktop_lib::close_guard::CloseOutcome) */
export type CloseOutcome =
  /** The window is closing. */
  | "Closed"
  /** Edits nobody saved would be lost: the page must ask first. */
  | "AskDiscard";

/**
 * What the page shows about the right-click item: Home's question, and the Settings switch or text.
 * (dorvex_desktop_lib::right_click::RightClickView)
 */
export type RightClickView = {
  /** This operating system has the menu item. */
  supported: boolean;
  /** How: a switch (`Registry`) or an explanation (`Services`). */
  mechanism: Mechanism;
  /** Home asks (first launch, never answered). */
  ask_consent: boolean;
  /** The item is on. */
  enabled: boolean;
  /** The file types it covers, each written with its dot, as ".md". */
  extensions: string[];
  /** Where Windows 11 shows the item while it is on; null elsewhere and while the item is off. */
  placement: Placement | null;
};

/**
 * How this operating system gets the right-click menu item.
 * (dorvex_desktop_lib::right_click::Mechanism)
 */
export type Mechanism =
  /** No right-click item on this operating system. */
  | "None"
  /** Explorer verbs that the application writes and removes; the page shows a switch. */
  | "Registry"
  /** A Services item that the application bundle declares; the page shows an explanation. */
  | "Services";

/** Where Windows 11 shows the item. (dorvex_desktop_lib::right_click::Placement) */
export type Placement =
  /** In the main context menu: the sparse package is registered for this install. */
  | "MainMenu"
  /** Under "Show more options": the classic verbs only. */
  | "MoreOptions";

/**
 * A batch save moved on: `done` of `total` files handled, `current` being saved now (none at the
 * end), and the row that changed. (dorvex_engine::events::SaveProgressEvent)
 */
export type SaveProgressEvent = {
  job: JobId;
  done: number;
  total: number;
  current: FileId | null;
  file: FileView | null;
};

/** Where a window's open or scan stands. (dorvex_desktop_lib::scan_progress::ScanProgressView) */
export type ScanProgressView = {
  /** The label of the window this is about. */
  window: string;
  /** The phase and its counts. */
  progress: IntakeProgress;
};

/**
 * Where opening a selection stands, for the spinner. (dorvex_engine::intake::scan::IntakeProgress)
 */
export type IntakeProgress =
  /** Found {count} files… */
  | { phase: "Scanning"; found: number }
  /** Opening {done} of {total}… */
  | { phase: "Opening"; done: number; total: number };

// Constants.

/** The pixel widths at which page previews are rendered. */
export const PREVIEW_WIDTHS = [400,800,1200,1600,2400];

/** The named page sizes of the size picker, each with its display size in its own unit. */
export const PAGE_SIZES = [{"h":11.0,"size":"Letter","unit":"Inch","w":8.5},{"h":297.0,"size":"A4","unit":"Mm","w":210.0},{"h":14.0,"size":"Legal","unit":"Inch","w":8.5},{"h":420.0,"size":"A3","unit":"Mm","w":297.0},{"h":210.0,"size":"A5","unit":"Mm","w":148.0},{"h":17.0,"size":"Tabloid","unit":"Inch","w":11.0},{"h":10.5,"size":"Executive","unit":"Inch","w":7.25},{"h":250.0,"size":"B5","unit":"Mm","w":176.0}];

/** Points per inch and per millimetre (72 / 25.4). */
export const UNIT_SCALE = {"inch":72.0,"mm":2.834645669291339};

/** Each margins preset with the one margin it sets on all four sides, in points. */
export const MARGIN_PRESETS = [{"margins":"Narrow","pt":36.0},{"margins":"Normal","pt":72.0},{"margins":"Wide","pt":108.0}];

/**
 * The document id that stands for a merged job's combined PDF; a job's own files are numbered from
 * 1.
 */
export const MERGED_DOC = 0;

/** The text encodings offered by the encoding picker: the label and its catalogue key. */
export const ENCODINGS = [{"id":"UTF-8","key":"utf_8"},{"id":"UTF-16LE","key":"utf_16le"},{"id":"UTF-16BE","key":"utf_16be"},{"id":"windows-1252","key":"windows_1252"},{"id":"ISO-8859-15","key":"iso_8859_15"},{"id":"windows-1250","key":"windows_1250"},{"id":"windows-1251","key":"windows_1251"},{"id":"KOI8-R","key":"koi8_r"},{"id":"windows-1253","key":"windows_1253"},{"id":"windows-1254","key":"windows_1254"},{"id":"windows-1255","key":"windows_1255"},{"id":"windows-1256","key":"windows_1256"},{"id":"windows-1257","key":"windows_1257"},{"id":"windows-1258","key":"windows_1258"},{"id":"macintosh","key":"macintosh"},{"id":"Shift_JIS","key":"shift_jis"},{"id":"EUC-JP","key":"euc_jp"},{"id":"gb18030","key":"gb18030"},{"id":"Big5","key":"big5"},{"id":"EUC-KR","key":"euc_kr"},{"id":"IBM866","key":"ibm866"}];

/** The contact-sheet layouts offered for images, as image-layout values (columns, rows). */
export const CONTACT_SHEETS = [{"ContactSheet":{"cols":2,"rows":2}},{"ContactSheet":{"cols":2,"rows":3}},{"ContactSheet":{"cols":3,"rows":4}}];

/**
 * The names of the tokens that header and footer slot texts may contain, each written in braces, as
 * in `{page}`.
 */
export const HF_TOKENS = ["page","pages","file","title","date","author"];

/**
 * The greatest allowed lengths, in characters, of the author, of one header or footer slot, of the
 * title and of a custom watermark text.
 */
export const EXTRAS_LIMITS = {"author":200,"slot":120,"title":300,"watermark":40};

/** The allowed stanza gaps of LRC lyrics in seconds; 0 is off. */
export const LRC_STANZA_GAPS = [0,2,4,8];

/** The allowed numbers of lines of one notebook output shown before a note; 0 shows all. */
export const NB_OUTPUT_LINES = [0,50,200,1000];

// One wrapper per command, in the catalogue's order.
export const commands = {
  /**
   * Heartbeat: the engine's identity plus the application's, the window shell's and the operating
   * system's versions.
   */
  appInfo(): Promise<Result<AppInfo, AppError>> {
    return attempt<AppInfo, AppError>("app_info", {});
  },
  /**
   * Opens the given paths, as one list, as the calling window's job, replacing the job the window
   * had.
   */
  jobOpen(paths: string[]): Promise<Result<JobInfo, AppError>> {
    return attempt<JobInfo, AppError>("job_open", { paths });
  },
  /**
   * Asks for a re-render with new options; answers the new revision, and the job's info when files
   * now wait for the large-file question.
   */
  jobSetOptions(job: JobId, options: ConvertOptions): Promise<Result<OptionsSet, AppError>> {
    return attempt<OptionsSet, AppError>("job_set_options", { job, options });
  },
  jobInfo(job: JobId): Promise<Result<JobInfo, AppError>> {
    return attempt<JobInfo, AppError>("job_info", { job });
  },
  /** Answers the large-file question: render the held files (`true`) or skip them (`false`). */
  jobAnswerLarge(job: JobId, render: boolean): Promise<Result<JobInfo, AppError>> {
    return attempt<JobInfo, AppError>("job_answer_large", { job, render });
  },
  jobClose(job: JobId): Promise<Result<null, AppError>> {
    return attempt<null, AppError>("job_close", { job });
  },
  /**
   * Adds files to the job's list (Add Files…); it reads them, so it runs off the window's thread.
   */
  jobAddFiles(job: JobId, paths: string[]): Promise<Result<JobInfo, AppError>> {
    return attempt<JobInfo, AppError>("job_add_files", { job, paths });
  },
  jobRemoveFile(job: JobId, file: FileId): Promise<Result<JobInfo, AppError>> {
    return attempt<JobInfo, AppError>("job_remove_file", { job, file });
  },
  jobSelectFile(job: JobId, file: FileId): Promise<Result<JobInfo, AppError>> {
    return attempt<JobInfo, AppError>("job_select_file", { job, file });
  },
  jobSetMode(job: JobId, mode: JobMode): Promise<Result<JobInfo, AppError>> {
    return attempt<JobInfo, AppError>("job_set_mode", { job, mode });
  },
  jobReorder(job: JobId, order: FileId[]): Promise<Result<JobInfo, AppError>> {
    return attempt<JobInfo, AppError>("job_reorder", { job, order });
  },
  jobSortByName(job: JobId): Promise<Result<JobInfo, AppError>> {
    return attempt<JobInfo, AppError>("job_sort_by_name", { job });
  },
  /** Renames one file's PDF (Separate mode); an empty name goes back to the default. */
  jobSetFileOutputName(job: JobId, file: FileId, name: string): Promise<Result<JobInfo, AppError>> {
    return attempt<JobInfo, AppError>("job_set_file_output_name", { job, file, name });
  },
  /** Each PDF next to its source file again (Separate mode). */
  jobUseSourceFolders(job: JobId): Promise<Result<JobInfo, AppError>> {
    return attempt<JobInfo, AppError>("job_use_source_folders", { job });
  },
  /**
   * Scans the job's folders again with new options, with progress to the calling window and its
   * Cancel.
   */
  jobSetScan(job: JobId, scan: ScanOptions): Promise<Result<JobInfo, AppError>> {
    return attempt<JobInfo, AppError>("job_set_scan", { job, scan });
  },
  /** Separate mode: each PDF in the mirrored `<folder> (PDF)` tree, or not. */
  jobSetMirror(job: JobId, mirror: boolean): Promise<Result<JobInfo, AppError>> {
    return attempt<JobInfo, AppError>("job_set_mirror", { job, mirror });
  },
  /**
   * Saves where the Output section says: one PDF, or every file of a Separate job. Asks rather than
   * replacing anything.
   */
  jobSave(job: JobId): Promise<Result<SaveResult, AppError>> {
    return attempt<SaveResult, AppError>("job_save", { job });
  },
  /** Continues a one-PDF save with the answer to its question. */
  jobSaveWith(job: JobId, decision: SaveDecision): Promise<Result<SaveResult, AppError>> {
    return attempt<SaveResult, AppError>("job_save_with", { job, decision });
  },
  /** Continues a batch with the answer to its question. */
  jobSaveAnswer(job: JobId, answer: BatchAnswer): Promise<Result<SaveResult, AppError>> {
    return attempt<SaveResult, AppError>("job_save_answer", { job, answer });
  },
  /**
   * Stops a batch after the file being saved. A batch waiting for an answer stops now and its
   * summary comes back here; otherwise the answer is `null`, and the call that is saving returns
   * the summary.
   */
  jobSaveCancel(job: JobId): Promise<Result<SaveResult | null, AppError>> {
    return attempt<SaveResult | null, AppError>("job_save_cancel", { job });
  },
  /**
   * A batch's folder can't be used: picks another, the dialog starting at Documents, for this file
   * or for every remaining one. `null` if the dialog was cancelled (the question stays).
   */
  jobSaveChooseFolder(job: JobId, applyToAll: boolean): Promise<Result<SaveResult | null, AppError>> {
    return attempt<SaveResult | null, AppError>("job_save_choose_folder", { job, applyToAll });
  },
  /** Takes the name field's text; answers what the Output section now shows. */
  jobSetOutputName(job: JobId, name: string): Promise<Result<OutputView, AppError>> {
    return attempt<OutputView, AppError>("job_set_output_name", { job, name });
  },
  /** Lets the user pick the folder. `null` if cancelled. */
  jobChooseFolder(job: JobId, start: FolderStart): Promise<Result<OutputView | null, AppError>> {
    return attempt<OutputView | null, AppError>("job_choose_folder", { job, start });
  },
  /** Opens the saved PDF in the default application. */
  jobOpenPdf(job: JobId): Promise<Result<null, AppError>> {
    return attempt<null, AppError>("job_open_pdf", { job });
  },
  /** Shows the saved PDF in Finder or Explorer. */
  jobRevealPdf(job: JobId): Promise<Result<null, AppError>> {
    return attempt<null, AppError>("job_reveal_pdf", { job });
  },
  /**
   * Lets the user pick files to convert, in a dialog over the calling window. An empty list if
   * cancelled.
   */
  dialogOpenFiles(): Promise<Result<string[], AppError>> {
    return attempt<string[], AppError>("dialog_open_files", {});
  },
  /**
   * The calling window's job and its last arrival's outcome. The window asks once it is listening,
   * so files that opened before it was ready, or a reload, aren't missed.
   */
  intakeCurrent(): Promise<Result<IntakeView, AppError>> {
    return attempt<IntakeView, AppError>("intake_current", {});
  },
  /**
   * Cancel while the calling window opens, adds or rescans folders: the read stops at its next file
   * and changes nothing.
   */
  intakeCancelScan(): Promise<null> {
    return invoke("intake_cancel_scan", {}) as Promise<null>;
  },
  /**
   * Problems with typed-in values, each tied to its field; empty when the options can be sent.
   * Lengths in messages are shown in `unit`.
   */
  optionsCheck(options: ConvertOptions, unit: Unit): Promise<Result<OptionIssue[], AppError>> {
    return attempt<OptionIssue[], AppError>("options_check", { options, unit });
  },
  settingsGet(): Promise<Result<SettingsView, AppError>> {
    return attempt<SettingsView, AppError>("settings_get", {});
  },
  /** Validates and saves the settings; answers what was saved. */
  settingsSet(settings: Settings): Promise<Result<Settings, AppError>> {
    return attempt<Settings, AppError>("settings_set", { settings });
  },
  /** Serves "Make these my defaults": the options become the saved defaults. */
  settingsSaveDefaults(options: ConvertOptions): Promise<Result<Settings, AppError>> {
    return attempt<Settings, AppError>("settings_save_defaults", { options });
  },
  /** Reports that the settings notice (`Recovered`) was shown. */
  settingsDismissNotice(): Promise<Result<null, AppError>> {
    return attempt<null, AppError>("settings_dismiss_notice", {});
  },
  /**
   * The choice, and the language in use: each window asks before it first draws, so nothing shows
   * in the wrong language.
   */
  languageGet(): Promise<Result<LanguageView, AppError>> {
    return attempt<LanguageView, AppError>("language_get", {});
  },
  /** Saves the choice and applies it to every window at once. */
  languageSet(setting: UiLanguage): Promise<Result<LanguageView, AppError>> {
    return attempt<LanguageView, AppError>("language_set", { setting });
  },
  /** Home's Paste (or Ctrl/Cmd+V): the clipboard's text as the calling window's job. */
  clipboardPaste(): Promise<Result<JobInfo, AppError>> {
    return attempt<JobInfo, AppError>("clipboard_paste", {});
  },
  /**
   * Paste in a paste job. Edited text is replaced only when `replaceEdits` is true; otherwise the
   * answer is to ask first.
   */
  jobPaste(job: JobId, replaceEdits: boolean): Promise<Result<PasteResult, AppError>> {
    return attempt<PasteResult, AppError>("job_paste", { job, replaceEdits });
  },
  /**
   * Use the image instead: the clipboard's image replaces the pasted text it came with. Edited text
   * is replaced only when `replaceEdits` is true; otherwise the answer is to ask first.
   */
  jobPasteImage(job: JobId, replaceEdits: boolean): Promise<Result<PasteResult, AppError>> {
    return attempt<PasteResult, AppError>("job_paste_image", { job, replaceEdits });
  },
  /** The editor's text, rendered as a new revision. */
  jobUpdateText(job: JobId, text: string): Promise<Result<TextUpdate, AppError>> {
    return attempt<TextUpdate, AppError>("job_update_text", { job, text });
  },
  /** The pasted text, for the editor. */
  jobPasteText(job: JobId): Promise<Result<string, AppError>> {
    return attempt<string, AppError>("job_paste_text", { job });
  },
  /** Copy Summary: the last batch's summary as plain text, on the clipboard. */
  jobCopySummary(job: JobId): Promise<Result<null, AppError>> {
    return attempt<null, AppError>("job_copy_summary", { job });
  },
  /**
   * Closes the calling window, or says to ask "Discard your edits?" first. `discard` is the
   * person's answer to that question.
   */
  windowClose(discard: boolean): Promise<Result<CloseOutcome, AppError>> {
    return attempt<CloseOutcome, AppError>("window_close", { discard });
  },
  /**
   * Whether the calling window should show the launch splash: true at most once per launch, and
   * only for Home on a launch without files.
   */
  takeSplash(): Promise<boolean> {
    return invoke("take_splash", {}) as Promise<boolean>;
  },
  /** Whether to ask, whether the item is on, and the file types it covers. */
  rightClickStatus(): Promise<Result<RightClickView, AppError>> {
    return attempt<RightClickView, AppError>("right_click_status", {});
  },
  /** Add / switch on (`true`), or Not Now / switch off (`false`). Takes effect at once. */
  rightClickSet(enabled: boolean): Promise<Result<RightClickView, AppError>> {
    return attempt<RightClickView, AppError>("right_click_set", { enabled });
  },
  /**
   * Open Services Settings (macOS): System Settings, where the person can hide or move the item.
   */
  rightClickOpenSettings(): Promise<Result<null, AppError>> {
    return attempt<null, AppError>("right_click_open_settings", {});
  },
  /** Opens the maker's web site in the default browser. */
  aboutOpenWebsite(): Promise<Result<null, AppError>> {
    return attempt<null, AppError>("about_open_website", {});
  },
  /** The licence notices, as one Markdown text fixed when the application was built. */
  aboutLicences(): Promise<string> {
    return invoke("about_licences", {}) as Promise<string>;
  },
  /**
   * Whether Home shows "closed unexpectedly last time": the last run crashed, and the banner hasn't
   * been dismissed. The first call reads (and removes) the last run's marker.
   */
  crashLast(): Promise<boolean> {
    return invoke("crash_last", {}) as Promise<boolean>;
  },
  /** Hides the banner for the rest of this run. */
  crashDismiss(): Promise<null> {
    return invoke("crash_dismiss", {}) as Promise<null>;
  },
  /** Copy Diagnostics: the allow-listed block, as plain text on the clipboard. */
  diagnosticsCopy(): Promise<Result<null, AppError>> {
    return attempt<null, AppError>("diagnostics_copy", {});
  },
  /** Open Logs Folder. */
  diagnosticsOpenLogs(): Promise<Result<null, AppError>> {
    return attempt<null, AppError>("diagnostics_open_logs", {});
  },
};

// One listener per event, in the order they are registered.
export const events = {
  onJobRendered(label: string | null, handler: (payload: RenderedEvent) => void): Promise<Unlisten> {
    return transport().listen("job://rendered", label, (payload) => handler(payload as RenderedEvent));
  },
  onJobRenderFailed(label: string | null, handler: (payload: RenderFailedEvent) => void): Promise<Unlisten> {
    return transport().listen("job://render-failed", label, (payload) => handler(payload as RenderFailedEvent));
  },
  /** A batch save moved on to the next file, or finished one. */
  onJobSaveProgress(label: string | null, handler: (payload: SaveProgressEvent) => void): Promise<Unlisten> {
    return transport().listen("job://save-progress", label, (payload) => handler(payload as SaveProgressEvent));
  },
  /**
   * Files arrived without the page asking (dropped on a window, or launch paths that finished
   * opening). Every window hears it; only the window the payload names acts on it.
   */
  onIntakeJobCreated(label: string | null, handler: (payload: IntakeView) => void): Promise<Unlisten> {
    return transport().listen("intake://job-created", label, (payload) => handler(payload as IntakeView));
  },
  /** Where the window's open, add or rescan of folders stands. */
  onIntakeScanProgress(label: string | null, handler: (payload: ScanProgressView) => void): Promise<Unlisten> {
    return transport().listen("intake://scan-progress", label, (payload) => handler(payload as ScanProgressView));
  },
  /** The application menu's Settings item (or Ctrl/Cmd+,) was chosen. */
  onAppOpenSettings(label: string | null, handler: (payload: null) => void): Promise<Unlisten> {
    return transport().listen("app://open-settings", label, (payload) => handler(payload as null));
  },
  /** The application menu's About item was chosen. */
  onAppOpenAbout(label: string | null, handler: (payload: null) => void): Promise<Unlisten> {
    return transport().listen("app://open-about", label, (payload) => handler(payload as null));
  },
  /**
   * The window was asked to close while it holds pasted text: send the waiting edits, then call
   * `window_close`.
   */
  onAppCloseRequested(label: string | null, handler: (payload: null) => void): Promise<Unlisten> {
    return transport().listen("app://close-requested", label, (payload) => handler(payload as null));
  },
  /** The interface language changed: the choice and the language in use. */
  onAppLanguageChanged(label: string | null, handler: (payload: LanguageView) => void): Promise<Unlisten> {
    return transport().listen("app://language-changed", label, (payload) => handler(payload as LanguageView));
  },
};
