/* Native counterpart of "unzip_bench create" and "unzip_bench files": makes
 * <count> files in subfolders of 100 of <folder> and prints the milliseconds
 * it took. create: open and close; files: open, write 4 KiB, set the times,
 * close. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4 || (strcmp(argv[1], "create") != 0 && strcmp(argv[1], "files") != 0)) {
        fprintf(stderr, "usage: create_files create|files <folder> <count>\n");
        return 2;
    }
    int with_content = strcmp(argv[1], "files") == 0;
    const char* folder = argv[2];
    int count = atoi(argv[3]);
    char path[4096];
    static char content[4096];
    struct timespec times[2] = {{946684800, 0}, {946684800, 0}};
    mkdir(folder, 0755);
    for (int d = 0; d * 100 < count; ++d) {
        snprintf(path, sizeof path, "%s/d%03d", folder, d);
        mkdir(path, 0755);
    }
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (int i = 0; i < count; ++i) {
        snprintf(path, sizeof path, "%s/d%03d/f%03d.txt", folder, i / 100, i % 100);
        int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) {
            perror(path);
            return 1;
        }
        if (with_content) {
            if (write(fd, content, sizeof content) != (ssize_t)sizeof content) perror(path);
            futimens(fd, times);
        }
        close(fd);
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    printf("%.1f\n", (end.tv_sec - start.tv_sec) * 1000.0 + (end.tv_nsec - start.tv_nsec) / 1e6);
    return 0;
}
