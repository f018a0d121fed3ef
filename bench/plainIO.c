/* The ceiling of the benchmark: what the hardware allows for a run's I/O, with no
 * XML. It reads the stock file into memory with one read and writes its first
 * SIZE bytes (the size of the tool's output, given as the argument) the way the
 * tool writes its output: into a new file beside the stock file, flushed to the
 * disk, renamed over the stock file, and the folder flushed. */

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

static const char stockFilePath[] = "C:/Users/Administrator/Desktop/xml/stany_quelso.xml";
static const char newFilePath[] = "C:/Users/Administrator/Desktop/xml/stany_quelso.xml.new";
static const char folderPath[] = "C:/Users/Administrator/Desktop/xml";

static int readAll(int fd, char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t got = read(fd, bytes, size);
        if (got <= 0) {
            return 0;
        }
        bytes += got;
        size -= (size_t)got;
    }
    return 1;
}

static int writeAll(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        const ssize_t put = write(fd, bytes, size);
        if (put <= 0) {
            return 0;
        }
        bytes += put;
        size -= (size_t)put;
    }
    return 1;
}

int main(int argc, char** argv) {
    struct stat info;
    const int in = open(stockFilePath, O_RDONLY);
    if (argc != 2 || in < 0 || fstat(in, &info) != 0) {
        return 1;
    }
    const size_t size = (size_t)info.st_size;
    size_t outSize = (size_t)strtoull(argv[1], NULL, 10);
    if (outSize > size) {
        outSize = size;
    }
    char* bytes = malloc(size + 1);
    if (bytes == NULL || !readAll(in, bytes, size)) {
        return 1;
    }
    close(in);
    const int out = open(newFilePath, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (out < 0 || !writeAll(out, bytes, outSize) || fsync(out) != 0 || close(out) != 0 ||
        rename(newFilePath, stockFilePath) != 0) {
        return 1;
    }
    const int folder = open(folderPath, O_RDONLY | O_DIRECTORY);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    free(bytes);
    return 0;
}
