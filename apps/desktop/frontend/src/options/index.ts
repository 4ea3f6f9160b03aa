// The options panel and the option sections, for the job window and for
// Settings' defaults.
export {
  defaultsBinding,
  editField,
  isTriState,
  OptionsProvider,
  useDefaultsBinding,
  useJobBinding,
  useOptions,
  type DefaultsOps,
  type DefaultsSource,
  type OptionsBinding,
} from "./binding";
export { jobSections, panelFacts, type PanelFacts, type SectionEntry } from "./layout";
export { issueMessage, NumberField, type NumberFieldProps } from "./NumberField";
export { MakeDefaultsAction } from "./MakeDefaultsAction";
export { DefaultsSections, OptionsPanel, type OptionsPanelProps } from "./OptionsPanel";
export { OutputSection } from "./sections/OutputSection";
export { PageSection } from "./sections/PageSection";
export { TextSection } from "./sections/TextSection";
export { ExtrasFields, MoreSection } from "./sections/MoreSection";
export {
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
export {
  formatInUnit,
  pageSizeUnit,
  parseNumber,
  pointsToUnit,
  unitScale,
  unitShortName,
  unitToPoints,
} from "./units";
