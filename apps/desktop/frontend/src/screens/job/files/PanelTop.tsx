import { windowStore } from "../../../store/stores";
import { useStore } from "../../../store/useStore";
import { FilesSection } from "./FilesSection";
import { ScanProgressLine } from "./ScanProgressLine";
import { ScanSection } from "./ScanSection";

/**
 * The top of a job's options panel: the scan progress line (the scan
 * section's last part instead when the job has scan options), the scan
 * section and the files section.
 */
export function PanelTop() {
  const scanned = useStore(windowStore, (s) => (s.job?.scan ?? null) !== null);
  return (
    <>
      {!scanned && <ScanProgressLine className="px-4 pt-3" />}
      <ScanSection />
      <FilesSection />
    </>
  );
}
