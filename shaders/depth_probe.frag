// Writes nothing: drawn only for the samples its depth test lets through.
#version 330 core
void main() {}
