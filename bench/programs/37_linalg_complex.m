A = rand(400, 400) + rand(400, 400) * 1i;
tic;
for k=1:3 B = inv(A); e = eig(A); s = svd(A); d = det(A); end
printf("%g\n", toc * 1000);
