// The files and scan sections at the top of a job's options panel.
export { FilesSection } from "./FilesSection";
export { ScanSection } from "./ScanSection";
export { ScanProgressLine, useScanProgress } from "./ScanProgressLine";
export { PanelTop } from "./PanelTop";
export { moveItem } from "./order";
export { skipReasonText } from "./rows";
