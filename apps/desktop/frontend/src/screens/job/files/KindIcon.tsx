import { BookOpen, FileCode, FileImage, FileMusic, FileQuestionMark, FileSpreadsheet, FileText, FileType, NotebookText } from "lucide-preact";
import type { SourceKind } from "../../../bindings";

const icons: Partial<Record<SourceKind, typeof FileText>> = {
  Markdown: FileText,
  Code: FileCode,
  Table: FileSpreadsheet,
  Image: FileImage,
  Pdf: FileType,
  Lyrics: FileMusic,
  Notebook: NotebookText,
  Ebook: BookOpen,
};

/** A file's kind as a small icon; any other kind, or none, is a file with a question mark. */
export function KindIcon({ kind, class: className }: { kind: SourceKind | null; class?: string }) {
  const Icon = (kind !== null && icons[kind]) || FileQuestionMark;
  return <Icon aria-hidden="true" class={className ?? "size-4 shrink-0"} />;
}
