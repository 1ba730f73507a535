// Path and file services: splitting paths, testing files, searching
// directories, copying streams and making unique temporary files.
//
//   char dir[PATH_MAX];
//   Utils_StripPathNoFilenameNoExtension("/a/b/m4", dir);  // "/a/b"
//   char* tmp = Utils_get_temp_filename_in_dir(nullptr, "TesselXXXXXX");
//   if (tmp) { FILE* f = fopen(tmp, "w"); ...; remove(tmp); free(tmp); }
//
// Buffers handed to the Strip functions must hold the whole path.
#pragma once

#include <cstdio>

// The part after the last slash (the whole path when there is none); points
// into the argument.
const char* Utils_StripPath(const char* pathfname);
// Writes the part after the last slash without its last extension.
void Utils_StripPathNoExtension(const char* fpathname, char* filename);
// Writes the part before the last slash (empty when there is none, or when
// the only slash is the first character).
void Utils_StripPathNoFilenameNoExtension(const char* fpathname, char* dirlocation);

// A malloc'ed name of a new, empty file created with mkstemp from the
// template (which ends in "XXXXXX") in the directory (a trailing slash is
// dropped; null means $TEMPDIR, else "/tmp"), else from the template alone
// in the current directory; null when neither can be created. The file is
// left in place, so the name cannot be taken by anyone else: the caller
// opens it for writing and removes it when done.
char* Utils_get_temp_filename_in_dir(const char* dir, const char* templ);

bool Utils_file_exists(const char* filename);
bool Utils_exe_file_exists(const char* filename);
// Whether the file can be opened for appending (an absent file is created).
bool Utils_file_can_be_written(const char* filename);
// Both paths can be examined and have the same inode number.
bool Utils_files_are_the_same(const char* fname1, const char* fname2);
// Some entry of the directory has exactly that name.
bool Utils_file_exists_in_directory(const char* filename, const char* directory);
// Searches the directories of the list (cut at any delimiter character) in
// order; the list is not changed.
bool Utils_file_exists_in_paths(const char* filename, const char* paths, const char* delimiters);
// Copies in blocks of 1024 bytes; true when reading ended, false when a block
// was not written whole.
bool Utils_fcopy(FILE* src, FILE* dst);
// A malloc'ed copy of the path with a leading tilde expanded.
char* Utils_util_tilde_expand(const char* fname);
