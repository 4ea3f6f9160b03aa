// Which option sections a job window shows, and in which order, from the kind
// of document shown and the job's mode. The shown kind follows the rendered
// source (after `read_as`), so reading a text file as Markdown swaps the
// Plain text section for the Markdown one once the new render arrives.
import type { JobInfo, SourceKind } from "../bindings";
import type { ShownRender } from "../store/windowState";

export type PanelFacts = {
  shownKind: SourceKind | null;
  images: boolean;
  code: boolean;
  table: boolean;
  lyrics: boolean;
  notebook: boolean;
  data: boolean;
  pdfPages: boolean;
  outputHidden: boolean;
  pasted: boolean;
  textJob: boolean;
  scan: boolean;
  busy: boolean;
};

const present = (value: unknown): boolean => value !== null && value !== undefined;

export function panelFacts(job: JobInfo | null, shown: ShownRender | null): PanelFacts {
  const shownKind = shown?.source?.kind ?? job?.kind ?? null;
  const merge = job?.mode === "Merge";
  const files = job?.files ?? [];
  const kindShown = (kind: SourceKind) => shownKind === kind || (merge && files.some((f) => f.kind === kind));
  const pasted = present(job?.paste);
  return {
    shownKind,
    images: kindShown("Image"),
    code: kindShown("Code"),
    table: kindShown("Table"),
    lyrics: kindShown("Lyrics"),
    notebook: kindShown("Notebook"),
    data: shown !== null ? present(shown.source?.data) : files.some((f) => present(f.data)),
    pdfPages: merge && files.some((f) => f.kind === "Pdf" && f.status !== "Skipped"),
    outputHidden: present(job?.skipped) && job?.mode !== "Separate",
    pasted,
    textJob: job?.kind === "Text",
    scan: present(job?.scan),
    busy: job?.busy ?? false,
  };
}

/** One section of the stack, with what it is told. */
export type SectionEntry =
  | { section: "output" }
  | { section: "page" }
  | { section: "images" }
  | { section: "pdf" }
  | { section: "text"; codeColours: boolean }
  | { section: "data" }
  | { section: "code" }
  | { section: "table" }
  | { section: "lyrics" }
  | { section: "notebook"; math: boolean }
  | { section: "plainText"; pasted: boolean }
  | { section: "markdown"; pasted: boolean }
  | { section: "more"; encoding: boolean; fromText: boolean };

/** The job window's sections, top to bottom ("Make these my defaults" follows them always). */
export function jobSections(facts: PanelFacts): SectionEntry[] {
  const markdown = facts.shownKind === "Markdown";
  const list: (SectionEntry | false)[] = [
    !facts.outputHidden && { section: "output" },
    { section: "page" },
    facts.images && { section: "images" },
    facts.pdfPages && { section: "pdf" },
    { section: "text", codeColours: !facts.code },
    facts.data && { section: "data" },
    facts.code && { section: "code" },
    facts.table && { section: "table" },
    facts.lyrics && { section: "lyrics" },
    facts.notebook && { section: "notebook", math: !markdown },
    facts.shownKind === "Text" && { section: "plainText", pasted: facts.pasted },
    markdown && { section: "markdown", pasted: facts.pasted },
    {
      section: "more",
      encoding: (markdown || facts.code || facts.table || facts.lyrics) && !facts.pasted,
      fromText: facts.textJob && markdown && !facts.pasted,
    },
  ];
  return list.filter((entry): entry is SectionEntry => entry !== false);
}
