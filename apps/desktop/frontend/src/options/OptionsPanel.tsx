// The job window's right-hand column: the scan and files sections on top
// (handed in through `top`), then the option sections for the shown kind
// and mode, in one fieldset that a running batch save disables.
import type { ComponentChildren } from "preact";
import { useMemo } from "preact/hooks";
import { t } from "../i18n/messages";
import { OptionSection } from "../kit";
import { windowStore } from "../store/stores";
import { useStore } from "../store/useStore";
import { OptionsProvider, useJobBinding } from "./binding";
import { jobSections, panelFacts, type SectionEntry } from "./layout";
import { MakeDefaultsAction } from "./MakeDefaultsAction";
import { OutputSection } from "./sections/OutputSection";
import { PageSection } from "./sections/PageSection";
import { TextSection } from "./sections/TextSection";
import { ExtrasFields, MoreSection } from "./sections/MoreSection";
import {
  CodeSection,
  DataSection,
  ImagesSection,
  LyricsSection,
  MarkdownSection,
  NotebookSection,
  PdfPagesSection,
  PlainTextSection,
  TableSection,
} from "./sections/kinds";

function Section({ entry }: { entry: SectionEntry }) {
  switch (entry.section) {
    case "output":
      return <OutputSection />;
    case "page":
      return <PageSection />;
    case "images":
      return <ImagesSection />;
    case "pdf":
      return <PdfPagesSection />;
    case "text":
      return <TextSection codeColours={entry.codeColours} />;
    case "data":
      return <DataSection />;
    case "code":
      return <CodeSection />;
    case "table":
      return <TableSection />;
    case "lyrics":
      return <LyricsSection />;
    case "notebook":
      return <NotebookSection math={entry.math} />;
    case "plainText":
      return <PlainTextSection pasted={entry.pasted} />;
    case "markdown":
      return <MarkdownSection pasted={entry.pasted} />;
    case "more":
      return <MoreSection encoding={entry.encoding} fromText={entry.fromText} />;
  }
}

export type OptionsPanelProps = {
  /** The scan progress line, the scan section and the files section, drawn above the options. */
  top?: ComponentChildren;
};

export function OptionsPanel({ top }: OptionsPanelProps) {
  const binding = useJobBinding();
  const job = useStore(windowStore, (s) => s.job);
  const shown = useStore(windowStore, (s) => s.shown);
  const facts = useMemo(() => panelFacts(job, shown), [job, shown]);
  const sections = useMemo(() => jobSections(facts), [facts]);
  if (binding === null) return null;
  return (
    <aside
      aria-label={t("options.title")}
      data-slot="options-panel"
      class="flex w-[360px] shrink-0 flex-col overflow-y-auto border-l bg-background"
    >
      {top}
      <fieldset disabled={facts.busy} class="m-0 min-w-0 border-0 p-0">
        <OptionsProvider value={binding}>
          {sections.map((entry) => (
            <Section key={entry.section} entry={entry} />
          ))}
        </OptionsProvider>
        <MakeDefaultsAction />
      </fieldset>
    </aside>
  );
}

/**
 * Settings' defaults for new PDFs, in the tri-state form; drawn inside an
 * `OptionsProvider` holding the defaults binding.
 */
export function DefaultsSections() {
  return (
    <>
      <PageSection />
      <ImagesSection />
      <PdfPagesSection />
      <TextSection codeColours={false} />
      <DataSection />
      <CodeSection />
      <TableSection />
      <LyricsSection />
      <NotebookSection math={false} />
      <PlainTextSection />
      <MarkdownSection />
      <OptionSection title={t("options.section.more")}>
        <ExtrasFields title={false} />
      </OptionSection>
    </>
  );
}
