/*
 * Turns an errno value into a short German phrase through one switch, without any state. A value
 * that has no case gets the text of std::strerror.
 */
#include "analysis/system_error_text.hpp"

#include <cerrno>
#include <cstring>

namespace rundomat::analysis {

std::string SystemErrorText(int error) {
  switch (error) {
    case EPERM: return "Vorgang nicht erlaubt";
    case ENOENT: return "nicht gefunden";
    case EACCES: return "Zugriff verweigert";
    case EISDIR: return "ist ein Ordner";
    case ENOTDIR: return "kein Ordner";
    case EROFS: return "Dateisystem nur lesbar";
    case ENOSPC: return "kein Platz mehr auf dem Datenträger";
    case EDQUOT: return "Speicherkontingent erschöpft";
    case EFBIG: return "Datei zu groß";
    case EEXIST: return "gibt es schon";
    case EBUSY: return "belegt";
    case ETXTBSY: return "wird gerade ausgeführt";
    // The limit of the process and that of the whole system share one text.
    case EMFILE:
    case ENFILE: return "zu viele offene Dateien";
    case ENOMEM: return "zu wenig Speicher";
    case EIO: return "Ein-/Ausgabefehler";
    case ENAMETOOLONG: return "Name zu lang";
    case ELOOP: return "zu viele symbolische Verknüpfungen";
    case EXDEV: return "auf einem anderen Dateisystem";
    case ENXIO:
    case ENODEV: return "Gerät nicht vorhanden";
    case EINVAL: return "ungültiges Argument";
    case EAGAIN: return "vorübergehend nicht verfügbar";
    case EINTR: return "unterbrochen";
    // On Linux ENOTSUP has the same value as EOPNOTSUPP, so a further case for it would not
    // compile.
    case ENOSYS:
    case EOPNOTSUPP: return "nicht unterstützt";
    case EADDRINUSE: return "Adresse schon belegt";
    case EADDRNOTAVAIL: return "Adresse nicht verfügbar";
    // A later strerror call may overwrite the buffer behind this pointer; the returned string
    // copies the text at once.
    default: return std::strerror(error);
  }
}

}  // namespace rundomat::analysis
