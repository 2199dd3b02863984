/*
 * inicache.h - the parsed images of configuration files, kept between
 * calls and shared by every reader while the file stays as it was read.
 *
 * Every profile read (the driver manager's and the drivers' through the
 * installer API alike) asks for the image of one file by its path.  One
 * status call tells whether the image kept for that path still shows the
 * file (inifile.h, _duzavo_cfg_unchanged: the same device and inode, size,
 * modification and change time, and an image read long enough after the
 * file's last change); if so the image is reused, else the file is read
 * and parsed again and the new image replaces the old.  So every read
 * sees every change, whoever made it: a write through this installer
 * replaces the file by rename (a new inode) and also drops the old images
 * at once; another process's write, rename or permission change moves the
 * change time, which nobody can set back.
 *
 * An image is made once and never changed: readers share it through a
 * shared_ptr and use the read-only look-ups of inifile.h, so any number
 * of threads read at once.  A mutex guards only the table of images, held
 * for a look-up or a replacement, never while a file is read or parsed;
 * nothing else is locked under it.  The table keeps one image per path,
 * at most kMaxFiles images and kMaxBytes of text and entries; the image
 * used longest ago goes first.
 */
#ifndef VURI_REDUDEDA_INICACHE_H
#define VURI_REDUDEDA_INICACHE_H

#include <sys/stat.h>

#include <memory>

#include "inifile.h"

/* The image of the regular file at path as it is now; NULL when path
 * names no regular file that can be opened and read, or memory runs out.
 * The image must not be changed. */
std::shared_ptr<const cfg_t> _duzavo_cfg_shared(const char *path);

/* Drops the images kept for path and, when old is given, every image of
 * the file whose status old was (another path may name it). */
void _duzavo_cfg_forget(const char *path, const struct stat *old);

#endif  // VURI_REDUDEDA_INICACHE_H
