// Option sections for particular kinds of document.
import { t } from "../../i18n/messages";
import { OptionSection } from "../../kit";

const Stub = ({ title }: { title: string }) => <OptionSection title={t(title)} />;

export const ImagesSection = () => <Stub title="options.section.images" />;
export const PdfPagesSection = () => <Stub title="options.section.pdf" />;
export const DataSection = () => <Stub title="options.section.data" />;
export const CodeSection = () => <Stub title="options.section.code" />;
export const TableSection = () => <Stub title="options.section.table" />;
export const LyricsSection = () => <Stub title="options.section.lyrics" />;
export const NotebookSection = (_: { math?: boolean }) => <Stub title="options.section.notebook" />;
export const PlainTextSection = (_: { pasted?: boolean }) => <Stub title="options.section.plain_text" />;
export const MarkdownSection = (_: { pasted?: boolean }) => <Stub title="options.section.markdown" />;
